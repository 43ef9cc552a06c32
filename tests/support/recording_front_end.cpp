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

void RecordingFrontEnd::ReportNavigateError(const QString& url, int statusCode)
{
    calls << QStringLiteral("ReportNavigateError: %1 %2").arg(url).arg(statusCode);
}

void RecordingFrontEnd::RunOutputStage(const TCaptureJob&, PageBitmap& pageBitmap)
{
    calls << QStringLiteral("RunOutputStage");
    outputCancelled = renderer != nullptr && renderer->CancelRequested();
    handedOver = pageBitmap;
}

bool RecordingFrontEnd::Ended() const
{
    for (const QString& call : calls)
        if (call == u"RunOutputStage" || call == u"EndRun" || call == u"ReturnToIdle" || call.startsWith(u"HandlerFailed")
            || call.startsWith(u"ReportNavigateError"))
            return true;
    return false;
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
    owner->calls << QStringLiteral("cancel test");
    return owner->cancel;
}

void RecordingFrontEnd::OutputSide::DrawDateStamp(PageBitmap& page)
{
    owner->calls << QStringLiteral("stamp");
    QPainter painter(&page);
    painter.fillRect(0, 0, page.width(), 10, QColor(0, 255, 0));
}

double RecordingFrontEnd::OutputSide::ThumbPercent(const TCaptureJob& job)
{
    if (owner->percentError)
        throw CaptureError(*owner->percentError);
    return job.ThumbPercent;
}

bool RecordingFrontEnd::OutputSide::ShowMessageImage(const QString& text)
{
    owner->calls << WithThumbnails(QStringLiteral("message image: ") + text);
    return owner->program_ == Program::CommandLine;
}

int RecordingFrontEnd::OutputSide::PrinterIndex(const TCaptureJob& job) const
{
    return owner->program_ == Program::CommandLine ? -1 : job.PrinterIndex;
}

ClipboardKeeper RecordingFrontEnd::OutputSide::Clipboard() const
{
    return owner->program_ == Program::CommandLine ? ClipboardKeeper::HelperProcess : ClipboardKeeper::ThisProgram;
}

void RecordingFrontEnd::OutputSide::ShowInformation(const QString& text)
{
    owner->calls << WithThumbnails(QStringLiteral("information: ") + text);
}

void RecordingFrontEnd::OutputSide::LeaveOutputStage() noexcept
{
    owner->calls << WithThumbnails(QStringLiteral("leave"));
}
