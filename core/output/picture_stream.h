#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <exception>
#include <functional>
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
    // Every row is in place: done runs from the event loop, on this thread,
    // once the worker has written what is left (at once if it has), so the
    // event loop goes on meanwhile; then Commit does not wait. Dropped
    // first, the stream never runs it.
    void WhenWritten(std::function<void()> done);
    // After Finish: puts the file in place of the target, or fails as
    // writing the complete picture fails (WriteImageFile).
    Result<void> Commit();

private:
    PictureStream(const QImage& picture, const QString& path);
    bool WaitForRows(int rows) override;
    bool AllRowsReady() override;
    void Encode(int format, int quality) noexcept;
    void Post(std::function<void()> done);

    QImage picture_;
    std::unique_ptr<AtomicFileWriter> file_;
    std::mutex mutex_;
    std::condition_variable rowsChanged_;
    int rowsReady_ = 0;
    bool dropped_ = false;
    bool encoded_ = false;
    std::function<void()> whenWritten_;
    std::exception_ptr failure_;
    // Where WhenWritten's done is posted: made on the caller's thread, gone
    // only after the worker.
    std::unique_ptr<QObject> notices_;
    std::thread worker_;
};
