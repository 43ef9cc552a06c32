#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// One key of the per-user registry, kept in a file of its own in the text
// format of registry exports (RegText). The operations are the registry's:
// open the key (only if it exists, or creating it), read and write typed
// values, close. Reads and writes work on the file's contents held in
// memory; closing after a write replaces the file whole (a temporary file
// renamed over it), so a crash never leaves half a file. Every line the
// program does not write - other values, other keys, comments, lines it
// cannot read - is written back as it was.
//
// Failures raise CaptureError with the registry's texts:
// "Failed to get data for '%s'" (a missing or malformed value),
// "Invalid data type for '%s'" (a value of another type),
// "Failed to set data for '%s'" (a write that cannot be made).
class TRegistry {
public:
    // keyPath as the key line names it, e.g.
    // "HKEY_CURRENT_USER\Software\Norvalen\Pixelpress".
    TRegistry(QString filePath, QString keyPath);
    // Written values not yet committed by CloseKey are dropped.
    ~TRegistry();

    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Opens the key. Without canCreate the file must exist and hold the
    // key's line. With it, a missing file is a new, empty key. Fails when
    // the file exists but cannot be read (so that it is never replaced by
    // one that lost what it held).
    bool OpenKey(bool canCreate);
    // Commits the values written since OpenKey. Raises "Failed to set data"
    // naming the first value written when the file cannot be replaced; the
    // key stays open then, and the old file as it was.
    void CloseKey();

    // A REG_DWORD of four bytes; raises when it is missing, malformed, of
    // another type or of another size.
    qint32 ReadInteger(const QString& name) const;
    // A REG_SZ or REG_EXPAND_SZ; empty when the value is missing or
    // malformed; raises when it is of another type.
    QString ReadString(const QString& name) const;
    void WriteInteger(const QString& name, qint32 value);
    void WriteString(const QString& name, const QString& text);

    // A file larger than this is not read: it is not one of ours.
    static constexpr qint64 kMaxFileBytes = qint64(4) * 1024 * 1024;

private:
    struct Line {
        QByteArray text;  // without its line break; continuation lines joined by "\n"
        bool ours = false;  // a value line below our key
        QString name;  // its value name, when it has one
        bool keyLine = false;
    };

    bool Load();
    const Line* Find(const QString& name) const;
    void Write(const QString& name, const QByteArray& line);
    QByteArray Serialized() const;

    QString filePath_;
    QString keyPath_;
    bool open_ = false;
    bool hasKey_ = false;
    std::vector<Line> lines_;
    QString firstWritten_;
};
