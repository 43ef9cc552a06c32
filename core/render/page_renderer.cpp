#include "render/page_renderer.h"

#include "base/capture_error.h"
#include "base/memory_room.h"
#include "base/screen_metrics.h"
#include "render/capture.h"
#include "render/capture_area.h"
#include "render/picture_allocation.h"
#include "output/picture_stream.h"

#include <QPointer>

PageRenderer::PageRenderer(TBrowserControl& webBrowser, PageBitmap& pageBitmap, TRendererFrontEnd& frontEnd,
                           TRenderRules rules, QObject* parent)
    : QObject(parent),
      WebBrowser(webBrowser),
      PageBitmap_(pageBitmap),
      front_(frontEnd),
      rules_(rules)
{
    connect(&WebBrowser, &TBrowserControl::DocumentComplete, this, &PageRenderer::WebBrowserDocumentComplete);
    connect(&WebBrowser, &TBrowserControl::NavigateError, this, &PageRenderer::WebBrowserNavigateError);
    connect(&WebBrowser, &TBrowserControl::EngineFailed, this, &PageRenderer::WebBrowserEngineFailed);
    connect(&WebBrowser, &TBrowserControl::RequestRefused, this,
            [this](const QString& text) { Fail(TFailureKind::Request, text); });
    connect(&WebBrowser, &TBrowserControl::RowsDrawn, this, [this](int rows) {
        if (capture_ && capture_->stream)
            capture_->stream->RowsReady(rows);
    });
}

PageRenderer::~PageRenderer() = default;

// The page is loaded and measured at the primary screen's size, not at a few
// pixels: measured in a strip a few pixels wide, a modern page lays itself
// out as that strip and its full-page picture comes out narrow.
void PageRenderer::Start(const TCaptureJob& job)
{
    capture_ = std::make_unique<TCapture>(job);
    cancelRequested_ = false;
    const QSize screen = PrimaryScreenSize();
    WebBrowser.SetSize(screen.width(), screen.height());
    try {
        WebBrowser.Navigate2(capture_->job);
    } catch (const CaptureError& error) {
        Fail(TFailureKind::Start, error.text());
    }
}

void PageRenderer::Cancel()
{
    WebBrowser.Stop();
    cancelRequested_ = true;
}

void PageRenderer::Fail(TFailureKind kind, const QString& text)
{
    if (capture_) {
        capture_->stream.reset();
        capture_->drawn = QImage();
    }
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
    if (!WebBrowser.IsTopLevel(pDisp) || !capture_)
        return;
    TCapture& capture = *capture_;
    const TCaptureJob& job = capture.job;

    // The document, its body and its root element, and their sizes.
    const QString noDocument =
        QStringLiteral("Unable to capture \"%1\"! The page has no document to draw.").arg(job.Address);
    const TBrowserDocument* document = WebBrowser.Document();
    if (!document) {
        Fail(TFailureKind::NoDocument, noDocument);
        return;
    }
    if (!document->Measuring()) {
        Fail(TFailureKind::Capture, document->Measuring().FailureText());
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
    capture.smallestSide = document->element() || job.Clip ? 1 : rules_.SmallestSide;
    if (job.Clip) {
        // A rectangle of the page is taken as it lies, like an element.
        area = *job.Clip;
        CaptureWidth = area.width();
        CaptureHeight = area.height();
    } else if (const QRectF* element = document->element()) {
        const QSize page(std::max(body->scrollWidth, root->scrollWidth),
                         std::max(body->scrollHeight, root->scrollHeight));
        area = ElementCaptureArea(*element, job.ElementPadding, page);
        CaptureWidth = area.width();
        CaptureHeight = area.height();
    } else {
        switch (job.ImageOption) {
        case PageRequest::TImageOption::FullPage:
            CaptureWidth = std::max(body->scrollWidth, root->scrollWidth) + ScrollBarWidth();
            CaptureHeight = std::max(body->scrollHeight, root->scrollHeight) + ScrollBarHeight();
            break;
        case PageRequest::TImageOption::ScreenResolution: {
            const QSize screen = PrimaryScreenSize();
            CaptureWidth = screen.width();
            CaptureHeight = screen.height();
            break;
        }
        case PageRequest::TImageOption::Custom:
            CaptureWidth = job.ImageWidth;
            CaptureHeight = job.ImageHeight;
            break;
        }

        // The control at the capture size.
        WebBrowser.SetSize(CaptureWidth, CaptureHeight);
        area = QRect(0, 0, CaptureWidth, CaptureHeight);
    }

    // Nothing can be drawn at a size below one pixel; the size check then
    // fails.
    if (CaptureWidth < 1 || CaptureHeight < 1) {
        capture.geometry.reset();
        FinishCapture(capture, Result<void>());
        return;
    }
    capture.geometry.emplace(area, job.DeviceScale);

    // One picture of the whole area, drawn off-screen at the device scale:
    // its memory is counted in device pixels.
    const QImage::Format format = PageBitmapFormat(job.TrueColor, job.TransparentBackground);
    const qint64 bytes = PictureBytes(capture.geometry->drawn.width(), capture.geometry->drawn.height(),
                                      QImage::toPixelFormat(format).bitsPerPixel() / 8)
                             .value_or(0);
    const auto resume = [this, capture = QPointer<TCapture>(&capture), request = ++capture.pictureRequests] {
        if (capture && capture->pictureRequests == request)
            RunHandler([&] { DrawPicture(*capture); });
    };
    if (!front_.HoldForRoom(bytes, resume))
        DrawPicture(capture);
}

void PageRenderer::DrawPicture(TCapture& capture)
{
    capture.stream.reset();
    const TCaptureGeometry& geometry = *capture.geometry;
    capture.drawn = AllocatePicture(geometry.drawn.width(), geometry.drawn.height(),
                                    PageBitmapFormat(capture.job.TrueColor, capture.job.TransparentBackground));
    // A picture handed over as drawn (nothing cut off, the size check
    // passed) may be written while it is drawn. The stream reads a view of
    // the picture's memory, so this picture's own writes never copy it.
    if (capture.writesWhileDrawn && geometry.PictureIsDrawn()
        && std::min(geometry.picture.width(), geometry.picture.height()) >= capture.smallestSide) {
        const QImage& drawn = capture.drawn;
        const QImage view(drawn.constBits(), drawn.width(), drawn.height(), drawn.bytesPerLine(), drawn.format());
        capture.stream = PictureStream::Start(view, capture.job.ImageFile,
                                              capture.job.ImageQuality.value_or(kDefaultImageQuality));
    }
    // The end of the draw comes on the engine's stack: the rest of the
    // capture, up to the end of its output stage, runs from the event loop,
    // with the control's later events held back until the stage has ended.
    WebBrowser.DrawArea(capture.drawn, geometry.area,
                        [this, capture = QPointer<TCapture>(&capture)](const Result<void>& drawn) {
                            if (!capture)
                                return;
                            QMetaObject::invokeMethod(
                                capture.data(),
                                [this, capture, drawn, hold = std::make_shared<TEventHold>(WebBrowser.HoldEvents())] {
                                    RunHandler([&] { FinishCapture(*capture, drawn); });
                                    // The hand-over carries a hold of its own.
                                    hold->Release();
                                },
                                Qt::QueuedConnection);
                        });
}

void PageRenderer::FinishCapture(TCapture& capture, const Result<void>& drawn)
{
    // A picture the engine could not make is never passed on as a page.
    if (!drawn) {
        Fail(TFailureKind::Capture, drawn.FailureText());
        return;
    }

    // From here on, the size of the picture, in device pixels.
    if (capture.geometry) {
        CaptureWidth = capture.geometry->picture.width();
        CaptureHeight = capture.geometry->picture.height();
    }
    if (CaptureWidth < capture.smallestSide || CaptureHeight < capture.smallestSide) {
        Fail(TFailureKind::SizeCheck, QStringLiteral("Unable to determine Page width and height!"));
        return;
    }

    // The picture without scroll bars and edge, in the page's format. The
    // control draws neither, so it is the drawn picture itself, taken over
    // rather than copied: a tall page is never held twice.
    PageBitmap_ = std::move(capture.drawn);
    capture.drawn = QImage();

    // Every row is in place: the stream's worker writes the file's last rows
    // while the event loop goes on, and the output stage waits for them
    // before the picture changes. A picture that is not handed over leaves
    // no reader of its memory behind.
    if (capture.stream)
        capture.stream->RowsReady(PageBitmap_.height());
    if (rules_.CompleteDocumentOnly) {
        const TBrowserDocument* document = WebBrowser.Document();
        if (!document || document->readyState().compare(QLatin1String("complete"), Qt::CaseInsensitive) != 0) {
            capture.stream.reset();
            Fail(TFailureKind::NoDocument,
                 QStringLiteral("Unable to capture \"%1\"! The page has not completed.").arg(capture.job.Address));
            return;
        }
    }
    const TBrowserDocument* document = WebBrowser.Document();
    front_.PictureReady(TPictureHandOver{capture.job, PageBitmap_, std::move(capture.stream), WebBrowser.HoldEvents(),
                                         document ? document->notices() : QStringList(), WebBrowser.LastDrawGaps()});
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
