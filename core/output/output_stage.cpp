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
#include "output/open_file.h"
#include "output/picture_stream.h"
#include "output/printing.h"
#include "output/thumb_bitmap.h"
#include "output/thumb_size.h"

namespace {

// Step 7's front-end part, on every way out of the stage.
class LeaveGuard {
public:
    explicit LeaveGuard(OutputFrontEnd& frontEnd) : frontEnd_(frontEnd) {}
    ~LeaveGuard() { frontEnd_.LeaveOutputStage(); }
    LeaveGuard(const LeaveGuard&) = delete;
    LeaveGuard& operator=(const LeaveGuard&) = delete;

private:
    OutputFrontEnd& frontEnd_;
};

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

// Writes one picture, or puts in place its file written already; a failure
// is told with its kind.
std::optional<TCaptureFailure> WritePicture(const QImage& picture, const QString& path, PictureRole role,
                                            PictureStream* written = nullptr)
{
    try {
        if (written)
            written->Commit();
        else
            WriteImageFile(picture, path, role);
        return std::nullopt;
    } catch (const StoppedError& error) {
        return TCaptureFailure{TFailureKind::Stopped, error.text(), {}, 0};
    } catch (const UnsupportedExtensionError& error) {
        return TCaptureFailure{TFailureKind::UnsupportedExtension, error.text(), {}, 0};
    } catch (const CaptureError& error) {
        return TCaptureFailure{TFailureKind::Write, error.text(), {}, 0};
    }
}

// The steps from the stamp on; a failure leaves as an exception or as the
// failure of a write.
std::optional<TCaptureFailure> RunSteps(const TCaptureJob& job, PageBitmap& pageBitmap, OutputFrontEnd& frontEnd,
                                        ThumbBitmap& thumb, bool& runEnded, PictureStream* written)
{
    if (!job.StampFormat.isEmpty())
        frontEnd.DrawDateStamp(pageBitmap);

    if (job.CreateThumb) {
        const ThumbSize size = ComputeThumbSize(job.FillWidth, job.ThumbWidth, job.ThumbHeight,
                                                frontEnd.ThumbPercent(job), pageBitmap.width(),
                                                pageBitmap.height());
        thumb.Make(pageBitmap, size);
        if (job.DoCropThumb)
            CropToHeight(thumb.Picture(), job.CropThumb);
        if (std::optional<TCaptureFailure> failure = WritePicture(thumb.Picture(), job.ThumbFile, PictureRole::Thumbnail))
            return failure;
    }

    if (job.DoCropFull)
        CropToHeight(pageBitmap, job.CropFull);

    if (job.PrintImage)
        PrintPageBitmap(pageBitmap, job.Address, frontEnd.PrinterIndex(job), frontEnd.ScreenPixelsPerInch());

    if (job.SaveAsImage) {
        if (std::optional<TCaptureFailure> failure = WritePicture(pageBitmap, job.ImageFile, PictureRole::FullImage, written))
            return failure;
        if (job.CopyClipboard)
            CopyPageBitmapToClipboard(pageBitmap, frontEnd.Clipboard());
        if (job.OpenImage)
            OpenImageFile(job.ImageFile);
        else if (job.ShowDoneMessage)
            runEnded = !frontEnd.ShowInformation(SuccessMessageText(job.Address, job.ImageFile));
    }
    return std::nullopt;
}

}  // namespace

int OutputFrontEnd::ScreenPixelsPerInch() const
{
    return PrimaryScreenMetrics().logicalDpiY;
}

std::unique_ptr<PictureStream> StartPageFile(const TCaptureJob& job, const QImage& picture)
{
    if (!job.SaveAsImage || !job.StampFormat.isEmpty() || job.CreateThumb || job.DoCropFull || job.PrintImage)
        return nullptr;
    return PictureStream::Start(picture, job.ImageFile);
}

OutputResult RunOutputStage(const TCaptureJob& job, PageBitmap& pageBitmap, OutputFrontEnd& frontEnd,
                            PictureStream* written)
{
    if (frontEnd.CancelRequested())
        return {OutputOutcome::Cancelled, {}};
    LeaveGuard leave(frontEnd);
    // Declared after the guard: released before the front end leaves.
    ThumbBitmap thumb;
    bool runEnded = false;
    std::optional<TCaptureFailure> failure;
    try {
        failure = RunSteps(job, pageBitmap, frontEnd, thumb, runEnded, written);
    } catch (const std::exception& error) {
        failure = FailureOf(error);
    }
    if (failure)
        return {OutputOutcome::Failed, *failure};
    return {runEnded ? OutputOutcome::Stopped : OutputOutcome::Completed, {}};
}
