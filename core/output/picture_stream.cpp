/*
 * Encodes a picture into its file on a worker thread while its lower rows may still be being
 * drawn. The drawing side raises a row count through RowsReady, and WaitForRows blocks the worker
 * until that count is reached or the stream is dropped. The mutex guards the state both threads
 * touch while encoding runs. Commit joins the worker before it puts the file in place.
 */
#include "output/picture_stream.h"

#include "base/atomic_file_writer.h"
#include "output/image_writer.h"

std::unique_ptr<PictureStream> PictureStream::Start(const QImage& picture, const QString& path, int quality)
{
    const std::optional<ImageFileFormat> format = FormatOfExtensionKey(ExtensionKey(path));
    // Pictures in another pixel format would be converted whole on entry.
    const bool pageFormat = picture.format() == QImage::Format_RGB16 || picture.format() == QImage::Format_RGB888;
    if (!format || !WritesTopDown(*format) || !pageFormat || picture.isNull())
        return nullptr;
    std::unique_ptr<PictureStream> stream(new PictureStream(picture, path));
    // The raw pointer stays valid because the destructor joins the worker before the members go.
    stream->worker_ = std::thread(
        [stream = stream.get(), format = int(*format), quality] { stream->Encode(format, quality); });
    return stream;
}

PictureStream::PictureStream(const QImage& picture, const QString& path)
    : picture_(picture),
      file_(std::make_unique<AtomicFileWriter>(path)),
      notices_(std::make_unique<QObject>())
{
}

PictureStream::~PictureStream()
{
    {
        const std::lock_guard lock(mutex_);
        dropped_ = true;
    }
    rowsChanged_.notify_all();
    // The worker gives up at its next row; the temporary file goes with
    // the writer.
    if (worker_.joinable())
        worker_.join();
}

void PictureStream::RowsReady(int rows)
{
    {
        const std::lock_guard lock(mutex_);
        // The count only grows: after 200, a call with 150 changes nothing and wakes nobody.
        if (rows <= rowsReady_)
            return;
        rowsReady_ = rows;
    }
    rowsChanged_.notify_all();
}

void PictureStream::Finish()
{
    // Without this the join could wait forever for rows nobody announces.
    RowsReady(picture_.height());
    if (worker_.joinable())
        worker_.join();
}

void PictureStream::WhenWritten(std::function<void()> done)
{
    RowsReady(picture_.height());
    const std::lock_guard lock(mutex_);
    // Checked under the lock Encode takes to set encoded_, so done is posted exactly once, by
    // whichever side comes second.
    if (encoded_ || !worker_.joinable())
        Post(std::move(done));
    else
        whenWritten_ = std::move(done);
}

void PictureStream::Post(std::function<void()> done)
{
    // Queued to the thread notices_ lives in; destroying notices_ discards calls still pending.
    QMetaObject::invokeMethod(notices_.get(), std::move(done), Qt::QueuedConnection);
}

Result<void> PictureStream::Commit()
{
    Finish();
    return CaughtWrite([&] {
        // Needs no lock, since the worker has been joined.
        if (failure_)
            std::rethrow_exception(failure_);
        file_->Commit();
    });
}

bool PictureStream::WaitForRows(int rows)
{
    std::unique_lock lock(mutex_);
    rowsChanged_.wait(lock, [&] { return dropped_ || rowsReady_ >= rows; });
    return !dropped_;
}

bool PictureStream::AllRowsReady()
{
    const std::lock_guard lock(mutex_);
    return rowsReady_ >= picture_.height();
}

void PictureStream::Encode(int format, int quality) noexcept
{
    try {
        EncodeImage(picture_, ImageFileFormat(format), *file_, this, quality);
    } catch (...) {
        failure_ = std::current_exception();
    }
    const std::lock_guard lock(mutex_);
    // Set after a failure too, so the waiter is still called and Commit reports the error.
    encoded_ = true;
    if (whenWritten_)
        Post(std::exchange(whenWritten_, nullptr));
}
