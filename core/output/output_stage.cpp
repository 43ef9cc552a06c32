#include "output/output_stage.h"

#include "base/screen_metrics.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

#include "output/clipboard.h"
#include "output/crop.h"
#include "output/image_writer.h"
#include "output/open_file.h"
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

// Writes one picture; false when a failure ended the stage quietly.
bool WritePicture(const QImage& picture, const QString& path, PictureRole role, const TCaptureJob& job,
                  OutputFrontEnd& frontEnd, ThumbBitmap& thumb)
{
    try {
        WriteImageFile(picture, path, role);
        return true;
    } catch (const UnsupportedExtensionError& error) {
        thumb.Release();
        if (frontEnd.ShowMessageImage(error.text()))
            return false;
        throw;
    } catch (const CaptureError&) {
        if (!job.SuppressErrors)
            throw;
        thumb.Release();
        return false;
    }
}

}  // namespace

int OutputFrontEnd::ScreenPixelsPerInch() const
{
    return PrimaryScreenMetrics().logicalDpiY;
}

OutputOutcome RunOutputStage(const TCaptureJob& job, PageBitmap& pageBitmap, OutputFrontEnd& frontEnd)
{
    if (frontEnd.CancelRequested())
        return OutputOutcome::Cancelled;
    LeaveGuard leave(frontEnd);
    // Declared after the guard: released before the front end leaves.
    ThumbBitmap thumb;

    if (!job.StampFormat.isEmpty())
        frontEnd.DrawDateStamp(pageBitmap);

    if (job.CreateThumb) {
        const ThumbSize size = ComputeThumbSize(job.FillWidth, job.ThumbWidth, job.ThumbHeight,
                                                frontEnd.ThumbPercent(job), pageBitmap.width(),
                                                pageBitmap.height());
        thumb.Make(pageBitmap, size);
        if (job.DoCropThumb)
            CropToHeight(thumb.Picture(), job.CropThumb);
        if (!WritePicture(thumb.Picture(), job.ThumbFile, PictureRole::Thumbnail, job, frontEnd, thumb))
            return OutputOutcome::Stopped;
    }

    if (job.DoCropFull)
        CropToHeight(pageBitmap, job.CropFull);

    if (job.PrintImage)
        PrintPageBitmap(pageBitmap, job.Address, frontEnd.PrinterIndex(job), frontEnd.ScreenPixelsPerInch());

    if (job.SaveAsImage) {
        if (!WritePicture(pageBitmap, job.ImageFile, PictureRole::FullImage, job, frontEnd, thumb))
            return OutputOutcome::Stopped;
        if (job.CopyClipboard)
            CopyPageBitmapToClipboard(pageBitmap, frontEnd.Clipboard());
        if (job.OpenImage)
            OpenImageFile(job.ImageFile);
        else if (job.ShowDoneMessage)
            frontEnd.ShowInformation(SuccessMessageText(job.Address, job.ImageFile));
    }
    return OutputOutcome::Completed;
}
