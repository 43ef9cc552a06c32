#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "output/image_writer.h"

class AtomicFileWriter;

// Writes a picture's file on a worker thread, so that the event loop (and
// with it the engine's pipe) goes on while a large file is encoded. The
// worker only reads its own copy of the picture and writes the file's
// temporary copy; the target is replaced by Commit, on the caller's thread,
// so the output stage keeps its point of no return. Dropped before Commit,
// it waits for the worker and leaves nothing behind.
class BackgroundWrite final : public QObject {
public:
    // Starts writing picture to path in format, as CheckedImageFileFormat
    // gave it; done runs from the event loop, on the caller's thread, once
    // the file is written or has failed.
    BackgroundWrite(const QImage& picture, const QString& path, ImageFileFormat format, std::function<void()> done,
                    int quality = kDefaultImageQuality);
    ~BackgroundWrite() override;
    BackgroundWrite(const BackgroundWrite&) = delete;
    BackgroundWrite& operator=(const BackgroundWrite&) = delete;

    // After done: puts the file in place of the target, or fails as
    // WriteImageFile fails.
    Result<void> Commit();

private:
    QImage picture_;
    std::unique_ptr<AtomicFileWriter> file_;
    std::exception_ptr failure_;
    std::thread worker_;
};
