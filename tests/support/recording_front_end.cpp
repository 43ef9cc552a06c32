/*
 * Stands in for a program's front end and writes what it is told or asked into one list of
 * strings, so a test can compare the order of events. The output side is a nested object that
 * works on its owner's list and settings through a pointer. Some entries also carry the number of
 * live thumbnails at that moment.
 */
#include "support/recording_front_end.h"

#include <QColor>
#include <QPainter>

#include "base/capture_error.h"
#include "output/thumb_bitmap.h"
#include "render/page_renderer.h"

namespace {

QString WithThumbnails(const QString& what)
{
    return what + QStringLiteral(" [thumbnails: %1]").arg(ThumbBitmap::LiveCount());
}

}  // namespace

QString FailureKindName(TFailureKind kind)
{
    // Indexed by the enumerator's value, so the names must stand in the order of TFailureKind.
    static const char* const kNames[] = {"Start",      "Navigation", "TimeLimit", "EngineLost",
                                         "NoDocument", "Capture",    "SizeCheck", "UnsupportedExtension",
                                         "Write",      "Output",     "Stopped",   "Request"};
    return QString::fromLatin1(kNames[size_t(kind)]);
}

void RecordingFrontEnd::PictureReady(TPictureHandOver handOver)
{
    calls << QStringLiteral("PictureReady");
    // The renderer's cancel state is sampled during the hand-over itself; without a renderer it
    // counts as not cancelled.
    outputCancelled = renderer != nullptr && renderer->CancelRequested();
    handedOver = handOver.pageBitmap;
}

void RecordingFrontEnd::CaptureFailed(const TCaptureFailure& failure)
{
    // A navigation failure is recorded by address and status, as in "Navigation: <address> 404",
    // any other kind by its text.
    calls << FailureKindName(failure.Kind) + ": "
                 + (failure.Kind == TFailureKind::Navigation
                        ? QStringLiteral("%1 %2").arg(failure.Url).arg(failure.StatusCode)
                        : failure.Text);
}

bool RecordingFrontEnd::Ended() const
{
    return !calls.isEmpty();
}

OutputFrontEnd& RecordingFrontEnd::Output()
{
    // Set here rather than once: a copied or assigned front end answers for
    // itself.
    output_.owner = this;
    return output_;
}

bool RecordingFrontEnd::OutputSide::CancelRequested() const
{
    // The question itself is recorded, so a test sees at which points the output asks.
    owner->calls << QStringLiteral("cancel test");
    return owner->cancel;
}

void RecordingFrontEnd::OutputSide::DrawDateStamp(PageBitmap& page)
{
    owner->calls << QStringLiteral("stamp");
    QPainter painter(&page);
    // A green band over the top 10 rows makes the stamp easy to find in the page's pixels.
    painter.fillRect(0, 0, page.width(), 10, QColor(0, 255, 0));
}

double RecordingFrontEnd::OutputSide::ThumbPercent(const TCaptureJob& job)
{
    // A test sets percentError to make the output stage fail at this point.
    if (owner->percentError)
        throw CaptureError(*owner->percentError);
    return job.ThumbPercent;
}

int RecordingFrontEnd::OutputSide::PrinterIndex(const TCaptureJob& job) const
{
    // As the command line program it answers -1 whatever the job says.
    return owner->program_ == Program::CommandLine ? -1 : job.PrinterIndex;
}

ClipboardKeeper RecordingFrontEnd::OutputSide::Clipboard() const
{
    return owner->program_ == Program::CommandLine ? ClipboardKeeper::HelperProcess : ClipboardKeeper::ThisProgram;
}

bool RecordingFrontEnd::OutputSide::ShowInformation(const QString& text)
{
    owner->calls << WithThumbnails(QStringLiteral("information: ") + text);
    return true;
}

void RecordingFrontEnd::OutputSide::LeaveOutputStage() noexcept
{
    // The count in this entry shows whether thumbnails were still alive when the stage was left.
    owner->calls << WithThumbnails(QStringLiteral("leave"));
}
