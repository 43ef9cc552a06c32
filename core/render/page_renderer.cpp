#include "render/page_renderer.h"

#include "base/capture_error.h"
#include "base/memory_room.h"
#include "render/picture_allocation.h"
#include "base/screen_metrics.h"

#include <QPointer>

#include <cstring>

PageRenderer::PageRenderer(TRendererKind kind, TBrowserControl& webBrowser, PageBitmap& pageBitmap,
                           TRendererFrontEnd& frontEnd, QObject* parent)
    : QObject(parent), kind_(kind), WebBrowser(webBrowser), PageBitmap_(pageBitmap), front_(frontEnd)
{
    connect(&WebBrowser, &TBrowserControl::DocumentComplete, this, &PageRenderer::WebBrowserDocumentComplete);
    connect(&WebBrowser, &TBrowserControl::NavigateError, this, &PageRenderer::WebBrowserNavigateError);
    connect(&WebBrowser, &TBrowserControl::NewWindow2, this, &PageRenderer::WebBrowserNewWindow2);
    connect(&WebBrowser, &TBrowserControl::EngineFailed, this, &PageRenderer::WebBrowserEngineFailed);
}

PageRenderer::~PageRenderer() = default;

QString PageRenderer::SizeCheckMessage()
{
    return QStringLiteral("Unable to determine Page width and height! Please try to use option \"Current Screen "
                          "Resolution\" or set width and height manually.");
}

QString PageRenderer::SizeCheckMessageImageText()
{
    return QStringLiteral("Unable to determine Page width and height!");
}

// The page is loaded and measured at the primary screen's size, not at a few
// pixels: measured in a strip a few pixels wide, a modern page lays itself
// out as that strip and its full-page picture comes out narrow.
void PageRenderer::StartCapture(const TCaptureJob& job)
{
    job_ = job;
    ++capture_;
    cancelRequested_ = false;
    front_.DisablePanel();
    PageBitmap_ = QImage(1, 1, kPageBitmapFormat);
    PageBitmap_.fill(Qt::white);
    const QSize screen = PrimaryScreenSize();
    WebBrowser.SetSize(screen.width(), screen.height());
    WebBrowser.SetSilent(true);
    try {
        WebBrowser.Navigate2(job_.Address);
    } catch (const CaptureError& error) {
        throw CaptureError(error.text());
    }
}

void PageRenderer::Cancel()
{
    WebBrowser.Stop();
    cancelRequested_ = true;
}

void PageRenderer::PrepareRun()
{
    WebBrowser.SetSilent(true);
    WebBrowser.SetResizable(true);
    const QSize screen = PrimaryScreenSize();
    WebBrowser.SetSize(screen.width(), screen.height());
}

void PageRenderer::StartRun(const TCaptureJob& job)
{
    job_ = job;
    ++capture_;
    WebBrowser.Navigate2(job_.Address);
}

template <typename Steps>
void PageRenderer::RunHandler(Steps&& steps)
{
    try {
        steps();
    } catch (const CaptureError& error) {
        offscreen_ = QImage();
        front_.HandlerFailed(error.text());
    } catch (const std::bad_alloc&) {
        offscreen_ = QImage();
        front_.HandlerFailed(QStringLiteral("Out of memory"));
    }
}

void PageRenderer::WebBrowserDocumentComplete(const TBrowserFrame& pDisp, const QString& URL)
{
    (void)URL;
    RunHandler([&] { CompleteDocument(pDisp); });
}

void PageRenderer::CompleteDocument(const TBrowserFrame& pDisp)
{
    // 1. Frames complete too; only the page itself is captured.
    if (!WebBrowser.IsTopLevel(pDisp))
        return;

    // 2 to 4. The document, its body and its root element, and their sizes.
    const TBrowserDocument* document = WebBrowser.Document();
    if (!document) {
        front_.CompletionEndedQuietly();
        return;
    }
    const TBrowserElement* body = document->body();
    if (!body) {
        front_.CompletionEndedQuietly();
        return;
    }
    const int bodyHeight = body->scrollHeight;
    const int bodyWidth = body->scrollWidth;
    const TBrowserElement* root = document->documentElement();
    if (!root) {
        front_.CompletionEndedQuietly();
        return;
    }

    // 5. The capture size.
    switch (job_.ImageOption) {
    case 0:
        CaptureWidth = std::max(bodyWidth, root->scrollWidth) + ScrollBarWidth();
        CaptureHeight = std::max(bodyHeight, root->scrollHeight) + ScrollBarHeight();
        break;
    case 1: {
        const QSize screen = PrimaryScreenSize();
        CaptureWidth = screen.width();
        CaptureHeight = screen.height();
        break;
    }
    case 2:
        CaptureWidth = job_.ImageWidth;
        CaptureHeight = job_.ImageHeight;
        break;
    default:
        break;
    }

    // 6. The control at the capture size.
    WebBrowser.SetSize(CaptureWidth, CaptureHeight);

    // 7 to 9. One picture of the whole control, drawn off-screen. Nothing
    // can be drawn at a size below one pixel; the size check then fails.
    if (CaptureWidth < 1 || CaptureHeight < 1) {
        FinishCapture(QString());
        return;
    }
    const QImage::Format format = PageBitmapFormat(job_.TrueColor);
    const qint64 bytes = PictureBytes(CaptureWidth, CaptureHeight, QImage::toPixelFormat(format).bitsPerPixel() / 8)
                             .value_or(0);
    QPointer<PageRenderer> self(this);
    const auto resume = [self, capture = capture_, request = ++pictureRequest_] {
        if (self && self->capture_ == capture && self->pictureRequest_ == request)
            self->RunHandler([&] { self->DrawPicture(); });
    };
    if (!front_.HoldForRoom(bytes, resume))
        DrawPicture();
}

void PageRenderer::DrawPicture()
{
    offscreen_ = AllocatePicture(CaptureWidth, CaptureHeight, PageBitmapFormat(job_.TrueColor));
    QPointer<PageRenderer> self(this);
    WebBrowser.Draw(offscreen_, [self, capture = capture_](const QString& error) {
        if (self && self->capture_ == capture)
            self->RunHandler([&] { self->FinishCapture(error); });
    });
}

void PageRenderer::FinishCapture(const QString& drawError)
{
    // A picture the engine could not make is never passed on as a page.
    if (!drawError.isEmpty())
        throw CaptureError(drawError);

    // 10. The allowance comes off in every size mode.
    CaptureHeight = CaptureHeight - ScrollBarHeight() - EdgeHeight();
    CaptureWidth = CaptureWidth - ScrollBarWidth() - EdgeWidth();

    // 11. The size check.
    if (SizeCheckFails()) {
        offscreen_ = QImage();
        FailSizeCheck();
        return;
    }

    // 12 and 13. The picture without scroll bars and edge, in 5-6-5 (or at
    // 8 bits a channel on request). When nothing is cut off, the drawn
    // picture is taken over as it is rather than copied, so a tall page is
    // never held twice.
    const QImage::Format format = PageBitmapFormat(job_.TrueColor);
    const QRect picture(EdgeWidth(), EdgeHeight(), CaptureWidth, CaptureHeight);
    if (picture == offscreen_.rect() && offscreen_.format() == format) {
        PageBitmap_ = std::move(offscreen_);
    } else {
        PageBitmap_ = AllocatePicture(CaptureWidth, CaptureHeight, format);
        PageBitmap_.fill(Qt::white);
        const QImage part = offscreen_.copy(picture);
        const QRect visible = part.rect().intersected(PageBitmap_.rect());
        const size_t rowBytes = size_t(visible.width()) * size_t(PageBitmap_.depth() / 8);
        for (int row = 0; row < visible.height(); ++row)
            std::memcpy(PageBitmap_.scanLine(row), part.constScanLine(row), rowBytes);
    }
    offscreen_ = QImage();

    // 14. The hand-over.
    HandOver();
}

bool PageRenderer::SizeCheckFails() const
{
    if (kind_ == TRendererKind::CommandLine)
        return CaptureWidth <= 50 || CaptureHeight <= 50;
    // The desktop checks a full-page capture; a picture below one pixel in
    // any other mode cannot be made either, and fails the same way.
    return CaptureWidth < 1 || CaptureHeight < 1;
}

void PageRenderer::FailSizeCheck()
{
    if (kind_ == TRendererKind::Desktop) {
        front_.ShowErrorMessage(SizeCheckMessage());
        front_.ReturnToIdle();
        return;
    }
    front_.StopTimeLimit();
    if (job_.SuppressErrors)
        front_.ShowMessageImage(SizeCheckMessageImageText());
    else
        front_.ShowErrorMessage(SizeCheckMessage());
    front_.EndRun();
}

void PageRenderer::HandOver()
{
    if (kind_ == TRendererKind::CommandLine) {
        front_.StopTimeLimit();
        front_.RunOutputStage(job_, PageBitmap_);
        return;
    }
    const TBrowserDocument* document = WebBrowser.Document();
    if (document && document->readyState().compare(QLatin1String("complete"), Qt::CaseInsensitive) == 0) {
        front_.ClearStatusAndCursor();
        front_.RunOutputStage(job_, PageBitmap_);
        return;
    }
    front_.CompletionEndedQuietly();
}

void PageRenderer::WebBrowserNavigateError(const TBrowserFrame& pDisp, const QString& URL, int StatusCode)
{
    (void)pDisp;
    RunHandler([&] { front_.ReportNavigateError(URL, StatusCode); });
}

// The engine's own failure ends the capture as a failed step does, with the
// control's text, which names the engine.
void PageRenderer::WebBrowserEngineFailed(const QString& Text)
{
    offscreen_ = QImage();
    front_.HandlerFailed(Text);
}

// The control refuses every new window itself; the capture goes on.
void PageRenderer::WebBrowserNewWindow2() {}
