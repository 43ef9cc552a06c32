#include "render/page_renderer.h"

#include "base/capture_error.h"
#include "base/memory_room.h"
#include "render/capture_area.h"
#include "render/picture_allocation.h"
#include "base/screen_metrics.h"
#include "output/picture_stream.h"

#include <QPointer>

#include <cstring>

namespace {

// The part of a drawn picture of width x height device pixels that is the
// page's picture: without the scroll bars' allowance and the edge.
QRect PictureRect(int width, int height)
{
    return QRect(EdgeWidth(), EdgeHeight(), width - ScrollBarWidth() - EdgeWidth(), height - ScrollBarHeight() - EdgeHeight());
}

}  // namespace

PageRenderer::PageRenderer(TBrowserControl& webBrowser, PageBitmap& pageBitmap, TRendererFrontEnd& frontEnd,
                           TRenderRules rules, QObject* parent)
    : QObject(parent), WebBrowser(webBrowser), PageBitmap_(pageBitmap), front_(frontEnd), rules_(rules)
{
    connect(&WebBrowser, &TBrowserControl::DocumentComplete, this, &PageRenderer::WebBrowserDocumentComplete);
    connect(&WebBrowser, &TBrowserControl::NavigateError, this, &PageRenderer::WebBrowserNavigateError);
    connect(&WebBrowser, &TBrowserControl::EngineFailed, this, &PageRenderer::WebBrowserEngineFailed);
    connect(&WebBrowser, &TBrowserControl::RequestRefused, this,
            [this](const QString& text) { Fail(TFailureKind::Request, text); });
    connect(&WebBrowser, &TBrowserControl::RowsDrawn, this, [this](int rows) {
        if (stream_)
            stream_->RowsReady(rows);
    });
}

PageRenderer::~PageRenderer() = default;

// The page is loaded and measured at the primary screen's size, not at a few
// pixels: measured in a strip a few pixels wide, a modern page lays itself
// out as that strip and its full-page picture comes out narrow.
void PageRenderer::Start(const TCaptureJob& job)
{
    stream_.reset();
    job_ = job;
    ++capture_;
    cancelRequested_ = false;
    const QSize screen = PrimaryScreenSize();
    WebBrowser.SetSize(screen.width(), screen.height());
    try {
        WebBrowser.Navigate2(job_);
    } catch (const CaptureError& error) {
        Fail(TFailureKind::Start, error.text());
    }
}

void PageRenderer::Cancel()
{
    WebBrowser.Stop();
    cancelRequested_ = true;
}

std::unique_ptr<PictureStream> PageRenderer::TakePictureStream()
{
    return std::move(stream_);
}

void PageRenderer::Fail(TFailureKind kind, const QString& text)
{
    stream_.reset();
    offscreen_ = QImage();
    front_.CaptureFailed(TCaptureFailure{kind, text, {}, 0});
}

// A step that cannot be done raises CaptureError (or runs out of memory);
// the capture then fails with its text.
template <typename Steps>
void PageRenderer::RunHandler(Steps&& steps)
{
    try {
        steps();
    } catch (const CaptureError& error) {
        Fail(TFailureKind::Capture, error.text());
    } catch (const std::bad_alloc&) {
        Fail(TFailureKind::Capture, QStringLiteral("Out of memory"));
    }
}

void PageRenderer::WebBrowserDocumentComplete(const TBrowserFrame& pDisp, const QString& URL)
{
    (void)URL;
    RunHandler([&] { CompleteDocument(pDisp); });
}

void PageRenderer::CompleteDocument(const TBrowserFrame& pDisp)
{
    // Frames complete too; only the page itself is captured.
    if (!WebBrowser.IsTopLevel(pDisp))
        return;

    // The document, its body and its root element, and their sizes.
    const QString noDocument = QStringLiteral("Unable to capture \"%1\"! The page has no document to draw.").arg(job_.Address);
    const TBrowserDocument* document = WebBrowser.Document();
    if (!document) {
        Fail(TFailureKind::NoDocument, noDocument);
        return;
    }
    if (!document->Failure().isEmpty()) {
        Fail(TFailureKind::Capture, document->Failure());
        return;
    }
    const TBrowserElement* body = document->body();
    const TBrowserElement* root = document->documentElement();
    if (!body || !root) {
        Fail(TFailureKind::NoDocument, noDocument);
        return;
    }

    // The capture size. An element is taken where it lies, in the page as
    // it was laid out; the control keeps its size.
    QRect area;
    smallestSide_ = document->element() ? 1 : rules_.SmallestSide;
    if (const QRectF* element = document->element()) {
        const QSize page(std::max(body->scrollWidth, root->scrollWidth), std::max(body->scrollHeight, root->scrollHeight));
        area = ElementCaptureArea(*element, job_.ElementPadding, page);
        CaptureWidth = area.width();
        CaptureHeight = area.height();
    } else {
        switch (job_.ImageOption) {
        case 0:
            CaptureWidth = std::max(body->scrollWidth, root->scrollWidth) + ScrollBarWidth();
            CaptureHeight = std::max(body->scrollHeight, root->scrollHeight) + ScrollBarHeight();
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

        // The control at the capture size.
        WebBrowser.SetSize(CaptureWidth, CaptureHeight);
        area = QRect(0, 0, CaptureWidth, CaptureHeight);
    }

    // One picture of the whole area, drawn off-screen at the device scale:
    // its memory is counted in device pixels. Nothing can be drawn at a size
    // below one pixel; the size check then fails.
    if (CaptureWidth < 1 || CaptureHeight < 1) {
        FinishCapture(QString());
        return;
    }
    area_ = area;
    const QImage::Format format = PageBitmapFormat(job_.TrueColor);
    const qint64 bytes = PictureBytes(DevicePixels(CaptureWidth, job_.DeviceScale), DevicePixels(CaptureHeight, job_.DeviceScale),
                                      QImage::toPixelFormat(format).bitsPerPixel() / 8)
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
    stream_.reset();
    const int width = DevicePixels(CaptureWidth, job_.DeviceScale);
    const int height = DevicePixels(CaptureHeight, job_.DeviceScale);
    offscreen_ = AllocatePicture(width, height, PageBitmapFormat(job_.TrueColor));
    // A picture handed over as drawn (nothing cut off, the size check
    // passed) may be written while it is drawn. The stream reads a view of
    // the picture's memory, so this picture's own writes never copy it.
    const QRect picture = PictureRect(width, height);
    if (picture == offscreen_.rect() && std::min(picture.width(), picture.height()) >= smallestSide_) {
        const QImage view(offscreen_.constBits(), offscreen_.width(), offscreen_.height(), offscreen_.bytesPerLine(),
                          offscreen_.format());
        stream_ = front_.StreamPicture(job_, view);
    }
    QPointer<PageRenderer> self(this);
    WebBrowser.DrawArea(offscreen_, area_, [self, capture = capture_](const QString& error) {
        if (self && self->capture_ == capture)
            self->RunHandler([&] { self->FinishCapture(error); });
    });
}

void PageRenderer::FinishCapture(const QString& drawError)
{
    // A picture the engine could not make is never passed on as a page.
    if (!drawError.isEmpty()) {
        Fail(TFailureKind::Capture, drawError);
        return;
    }

    // From here on, the size of the picture, in device pixels. The
    // allowance comes off in every size mode.
    const QRect picture = PictureRect(DevicePixels(CaptureWidth, job_.DeviceScale), DevicePixels(CaptureHeight, job_.DeviceScale));
    CaptureWidth = picture.width();
    CaptureHeight = picture.height();

    if (CaptureWidth < smallestSide_ || CaptureHeight < smallestSide_) {
        Fail(TFailureKind::SizeCheck, QStringLiteral("Unable to determine Page width and height!"));
        return;
    }

    // The picture without scroll bars and edge, in 5-6-5 (or at
    // 8 bits a channel on request). When nothing is cut off, the drawn
    // picture is taken over as it is rather than copied, so a tall page is
    // never held twice.
    const QImage::Format format = PageBitmapFormat(job_.TrueColor);
    if (picture == offscreen_.rect() && offscreen_.format() == format) {
        PageBitmap_ = std::move(offscreen_);
    } else {
        stream_.reset();
        PageBitmap_ = AllocatePicture(CaptureWidth, CaptureHeight, format);
        PageBitmap_.fill(Qt::white);
        const QImage part = offscreen_.copy(picture);
        const QRect visible = part.rect().intersected(PageBitmap_.rect());
        const size_t rowBytes = size_t(visible.width()) * size_t(PageBitmap_.depth() / 8);
        for (int row = 0; row < visible.height(); ++row)
            std::memcpy(PageBitmap_.scanLine(row), part.constScanLine(row), rowBytes);
    }
    offscreen_ = QImage();

    HandOver();
}

void PageRenderer::HandOver()
{
    // The file's last rows are written before the picture leaves: from here
    // on, nothing reads its memory but its owner.
    if (stream_)
        stream_->Finish();
    if (rules_.CompleteDocumentOnly) {
        const TBrowserDocument* document = WebBrowser.Document();
        if (!document || document->readyState().compare(QLatin1String("complete"), Qt::CaseInsensitive) != 0) {
            Fail(TFailureKind::NoDocument,
                 QStringLiteral("Unable to capture \"%1\"! The page has not completed.").arg(job_.Address));
            return;
        }
    }
    front_.PictureReady(job_, PageBitmap_);
}

void PageRenderer::WebBrowserNavigateError(const TBrowserFrame& pDisp, const QString& URL, int StatusCode)
{
    (void)pDisp;
    front_.CaptureFailed(TCaptureFailure{TFailureKind::Navigation, QString(), URL, StatusCode});
}

// The engine's own failure ends the capture with the control's text, which
// names the engine.
void PageRenderer::WebBrowserEngineFailed(const QString& Text)
{
    Fail(TFailureKind::EngineLost, Text);
}
