#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct chmFile;

// A compiled HTML help file (.chm), read with chmlib. The file stays open
// while the object lives; objects inside it are addressed by their path
// within the file ("/CSHelp.txt", "/index.html").
class ChmFile {
public:
    // Empty when the file is missing or is no help file.
    static std::optional<ChmFile> Open(const QString& path);

    // The bytes of the object at path (a leading "/" may be left out);
    // empty when the file holds no such object or it cannot be read.
    std::optional<QByteArray> Read(const QString& path) const;
    // The paths of the file's own objects (its pages, pictures and lists),
    // without the compiler's internal ones.
    QStringList Paths() const;

private:
    struct Closer {
        void operator()(chmFile* file) const;
    };
    explicit ChmFile(chmFile* file) : file_(file) {}

    std::unique_ptr<chmFile, Closer> file_;
};
