#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

#include "base/byte_sink.h"
#include "base/output_file.h"

// Replaces the file at path by the bytes written to it, all or nothing: the
// bytes go to a temporary file in the target's folder that is renamed over
// the target only by Commit, so a failure (disk full, no access, a stop, an
// encoder's error) leaves the old file as it was and no partial file behind.
// What stands at the name is replaced, written into or refused as OutputFile
// says: a device or a FIFO is written into, a link keeps pointing at the file
// it named, which receives the new content. The temporary file is made at the first write, so an encoder that
// refuses a picture before writing anything never touches the folder.
// Failures raise CaptureError naming the file and the system's reason.
class AtomicFileWriter final : public ByteSink {
public:
    explicit AtomicFileWriter(QString path);
    ~AtomicFileWriter() override;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(const std::uint8_t* data, std::size_t size) override;
    // Writes what is left and puts the file in place of the target; a file
    // nothing was written to is made empty.
    void Commit();

private:
    void Open();
    void Flush();
    [[noreturn]] void FailWrite(int error);

    QString path_;
    std::unique_ptr<OutputFile> file_;
    std::vector<std::uint8_t> pending_;
};

// The same for bytes already in memory.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);
