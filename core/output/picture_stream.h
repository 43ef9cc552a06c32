#pragma once

#include <QImage>
#include <QString>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "encoders/rows_ahead.h"
#include "output/image_writer.h"

class AtomicFileWriter;

// Writes a picture's file while the picture is still being drawn: a worker
// thread encodes the rows as soon as they are in place, so the file is all
// but written when the last rows arrive. The worker only reads pixels and
// writes the file's temporary copy; the target is replaced by Commit, on
// the caller's thread, so the output stage keeps the point of no return.
// Dropped uncommitted (a failed capture, a signal), the stream stops its
// worker, waits for it and leaves nothing behind.
//
// The picture's memory must stay in place and unchanged in the rows already
// given, until Finish has returned or the stream is dropped.
class PictureStream final : private RowsAhead {
public:
    // A stream of picture to its file at path, or null when path names no
    // format that is written top-down (PNG, JPEG, GIF).
    static std::unique_ptr<PictureStream> Start(const QImage& picture, const QString& path,
                                                int quality = kDefaultImageQuality);
    ~PictureStream() override;
    PictureStream(const PictureStream&) = delete;
    PictureStream& operator=(const PictureStream&) = delete;

    // The first rows rows of the picture are in place (never fewer than told
    // before).
    void RowsReady(int rows);
    // Every row is in place; waits for the worker to write what is left.
    void Finish();
    // After Finish: puts the file in place of the target, or fails as
    // writing the complete picture fails (WriteImageFile).
    Result<void> Commit();

private:
    PictureStream(const QImage& picture, const QString& path);
    bool WaitForRows(int rows) override;
    bool AllRowsReady() override;
    void Encode(int format, int quality) noexcept;

    QImage picture_;
    std::unique_ptr<AtomicFileWriter> file_;
    std::mutex mutex_;
    std::condition_variable rowsChanged_;
    int rowsReady_ = 0;
    bool dropped_ = false;
    std::exception_ptr failure_;
    std::thread worker_;
};
