#include "output/output_stage.h"

#include "base/screen_metrics.h"
#include "base/capture_error.h"
#include "base/stop_request.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <optional>

#include "output/clipboard.h"
#include "output/crop.h"
#include "output/image_writer.h"
#include "output/background_write.h"
#include "output/open_file.h"
#include "output/picture_stream.h"
#include "output/printing.h"
#include "output/thumb_bitmap.h"
#include "output/thumb_size.h"

namespace {

// The failure of a step, with its kind.
TCaptureFailure FailureOf(const std::exception& error)
{
    if (dynamic_cast<const StoppedError*>(&error))
        return {TFailureKind::Stopped, static_cast<const CaptureError&>(error).text(), {}, 0};
    if (const auto* capture = dynamic_cast<const CaptureError*>(&error))
        return {TFailureKind::Output, capture->text(), {}, 0};
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return {TFailureKind::Output, QStringLiteral("Out of memory"), {}, 0};
    return {TFailureKind::Output, QString::fromLocal8Bit(error.what()), {}, 0};
}

// The failure of a write of one picture, or of its file written already,
// with its kind.
template <typename T>
std::optional<TCaptureFailure> WriteFailure(const Result<T>& written)
{
    if (written)
        return std::nullopt;
    return TCaptureFailure{written.FailureKind(), written.FailureText(), {}, 0};
}

}  // namespace

// The steps from the stamp on, one after the other. A step that writes a
// file either writes it at once or, on a worker, lets the stage go on once
// the file is written. A failure ends the stage at its step: the thumbnail
// is released, then the front end leaves the stage.
class OutputStage::Steps {
public:
    enum class Writes { Inline, OnWorker };

    Steps(const TCaptureJob& job, PageBitmap& pageBitmap, OutputFrontEnd& frontEnd, PictureStream* written,
          Writes writes)
        : job_(job),
          page_(pageBitmap),
          frontEnd_(frontEnd),
          written_(written),
          writes_(writes)
    {
    }

    void Start(Done done)
    {
        done_ = std::move(done);
        if (frontEnd_.CancelRequested()) {
            Finish({OutputOutcome::Cancelled, {}});
            return;
        }
        Go();
    }

private:
    enum class Step { Stamp, Thumbnail, Crop, Print, Full, Clipboard, OpenOrMessage, End };

    // Runs the steps from next_ on, until one waits for its file or the
    // stage ends.
    void Go()
    {
        while (next_ != Step::End) {
            std::optional<TCaptureFailure> failure;
            try {
                failure = RunStep(next_);
            } catch (const std::exception& error) {
                failure = FailureOf(error);
            }
            if (failure) {
                End(failure);
                return;
            }
            if (background_ || streaming_)
                return;
        }
        End(std::nullopt);
    }

    // Runs one step and moves next_ on; a failure of a write is returned,
    // any other leaves as an exception.
    std::optional<TCaptureFailure> RunStep(Step step)
    {
        switch (step) {
        case Step::Stamp:
            next_ = Step::Thumbnail;
            if (!job_.StampFormat.isEmpty())
                frontEnd_.DrawDateStamp(page_);
            break;
        case Step::Thumbnail: {
            next_ = Step::Crop;
            if (!job_.CreateThumb)
                break;
            const ThumbSize size = ComputeThumbSize(job_.FillWidth, job_.ThumbWidth, job_.ThumbHeight,
                                                    frontEnd_.ThumbPercent(job_), page_.width(), page_.height());
            thumb_.Make(page_, size);
            if (job_.DoCropThumb)
                CropToHeight(thumb_.Picture(), job_.CropThumb);
            return Write(thumb_.Picture(), job_.ThumbFile, PictureRole::Thumbnail, nullptr);
        }
        case Step::Crop:
            next_ = Step::Print;
            if (job_.DoCropFull)
                CropToHeight(page_, job_.CropFull);
            break;
        case Step::Print:
            next_ = job_.SaveAsImage ? Step::Full : Step::End;
            if (job_.PrintImage)
                PrintPageBitmap(page_, job_.Address, frontEnd_.PrinterIndex(job_), frontEnd_.ScreenPixelsPerInch());
            break;
        case Step::Full:
            next_ = Step::Clipboard;
            return Write(page_, job_.ImageFile, PictureRole::FullImage, written_);
        case Step::Clipboard:
            next_ = Step::OpenOrMessage;
            if (job_.CopyClipboard)
                CopyPageBitmapToClipboard(page_, frontEnd_.Clipboard());
            break;
        case Step::OpenOrMessage:
            next_ = Step::End;
            if (job_.OpenImage)
                OpenImageFile(job_.ImageFile);
            else if (job_.ShowDoneMessage)
                runEnded_ = !frontEnd_.ShowInformation(SuccessMessageText(job_.Address, job_.ImageFile));
            break;
        case Step::End:
            break;
        }
        return std::nullopt;
    }

    // Writes a picture, or puts in place its file written already. On a
    // worker, the stage goes on once the file is written.
    std::optional<TCaptureFailure> Write(const QImage& picture, const QString& path, PictureRole role,
                                         PictureStream* written)
    {
        const int quality = job_.ImageQuality.value_or(kDefaultImageQuality);
        if (written && writes_ == Writes::Inline)
            return WriteFailure(written->Commit());
        if (written) {
            // The rows still being encoded: the stage goes on once they are.
            streaming_ = true;
            written->WhenWritten([this, written] {
                streaming_ = false;
                Committed(WriteFailure(written->Commit()));
            });
            return std::nullopt;
        }
        if (writes_ == Writes::Inline)
            return WriteFailure(WriteImageFile(picture, path, role, quality));
        Result<ImageFileFormat> format = CheckedImageFileFormat(picture, path, role);
        if (format)
            background_ = std::make_unique<BackgroundWrite>(
                picture, path, format.Value(), [this] { Written(); }, quality);
        return WriteFailure(format);
    }

    void Written()
    {
        const std::optional<TCaptureFailure> failure = WriteFailure(background_->Commit());
        background_.reset();
        Committed(failure);
    }

    void Committed(const std::optional<TCaptureFailure>& failure)
    {
        if (failure) {
            End(failure);
            return;
        }
        Go();
    }

    // Step 7: the thumbnail goes, then the front end leaves the stage.
    void End(std::optional<TCaptureFailure> failure)
    {
        next_ = Step::End;
        thumb_.Release();
        frontEnd_.LeaveOutputStage();
        if (failure)
            Finish({OutputOutcome::Failed, *failure});
        else
            Finish({runEnded_ ? OutputOutcome::Stopped : OutputOutcome::Completed, {}});
    }

    // The last action: done may drop the stage, and with it this object.
    void Finish(const OutputResult& result)
    {
        const Done done = std::move(done_);
        done_ = nullptr;
        if (done)
            done(result);
    }

    TCaptureJob job_;
    PageBitmap& page_;
    OutputFrontEnd& frontEnd_;
    PictureStream* written_;
    Writes writes_;
    Done done_;
    Step next_ = Step::Stamp;
    ThumbBitmap thumb_;
    std::unique_ptr<BackgroundWrite> background_;
    // Waiting for the written stream's last rows.
    bool streaming_ = false;
    bool runEnded_ = false;
};

int OutputFrontEnd::ScreenPixelsPerInch() const
{
    return PrimaryScreenMetrics().logicalDpiY;
}

bool WritesPageWhileDrawn(const TCaptureJob& job)
{
    if (!job.SaveAsImage || !job.StampFormat.isEmpty() || job.CreateThumb || job.DoCropFull || job.PrintImage)
        return false;
    const std::optional<ImageFileFormat> format = FormatOfExtensionKey(ExtensionKey(job.ImageFile));
    return format && WritesTopDown(*format);
}

OutputResult RunOutputStage(const TCaptureJob& job, PageBitmap& pageBitmap, OutputFrontEnd& frontEnd,
                            PictureStream* written)
{
    OutputResult result;
    OutputStage::Steps steps(job, pageBitmap, frontEnd, written, OutputStage::Steps::Writes::Inline);
    steps.Start([&](const OutputResult& end) { result = end; });
    return result;
}

OutputStage::OutputStage(const TCaptureJob& job, PageBitmap& pageBitmap, OutputFrontEnd& frontEnd,
                         std::unique_ptr<PictureStream> written)
    : written_(std::move(written)),
      steps_(std::make_unique<Steps>(job, pageBitmap, frontEnd, written_.get(), Steps::Writes::OnWorker))
{
}

OutputStage::~OutputStage() = default;

void OutputStage::Start(Done done)
{
    steps_->Start(std::move(done));
}
