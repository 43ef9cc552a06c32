/*
 * Encodes on a worker thread and leaves replacing the target to Commit. The worker uses file_ and
 * failure_ without a lock, because the owner's thread touches them only before it starts or after
 * joining it.
 */
#include "output/background_write.h"

#include "base/atomic_file_writer.h"

BackgroundWrite::BackgroundWrite(const QImage& picture, const QString& path, ImageFileFormat format,
                                 std::function<void()> done, int quality)
    : picture_(picture)
{
    // The screen is asked here: the worker cannot.
    const TReferenceDisplay display = ReferenceDisplay();
    file_ = std::make_unique<AtomicFileWriter>(path);
    worker_ = std::thread([this, format, display, quality, done = std::move(done)]() mutable {
        try {
            EncodeImage(picture_, format, *file_, nullptr, display, quality);
        } catch (...) {
            // An exception leaving the thread would end the program, so Commit raises it again.
            failure_ = std::current_exception();
        }
        // Posted to this object: dropped with it, if it goes first.
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
    });
}

BackgroundWrite::~BackgroundWrite()
{
    // The worker uses members that are destroyed right after this body.
    if (worker_.joinable())
        worker_.join();
}

Result<void> BackgroundWrite::Commit()
{
    if (worker_.joinable())
        worker_.join();
    return CaughtWrite([&] {
        if (failure_)
            std::rethrow_exception(failure_);
        file_->Commit();
    });
}
