#pragma once

#include "browser/browser_control.h"
#include "base/capture_job.h"
#include "base/page_bitmap.h"
#include "render/renderer_front_end.h"

#include <QObject>

#include <memory>

// The rules a program captures by.
struct TRenderRules {
    // A page whose picture has a side of fewer pixels fails the size check
    // (an element's picture of any size is captured).
    int SmallestSide = 1;
    // The picture is handed over only once the document says it is
    // complete; otherwise the completion ends without one (NoDocument) and a
    // later completion may still capture the page.
    bool CompleteDocumentOnly = false;
};

class TCapture;

// Turns the job's Address into the PageBitmap: starts the browser control on
// it, and on the completion of the top-level document measures the page,
// sizes the control, has it paint itself once, checks the picture's size and
// hands the picture over. Every capture ends in one outcome for the front
// end: the picture, or a failure of a kind with its text.
//
// Each capture is one object (TCapture) that owns its job, its geometry, its
// picture and its file while they are made; starting another capture drops
// it, and with it everything still on its way to it (a draw's end, a picture
// held back for room, its hand-over). The control measures a finished
// document before announcing it and paints asynchronously, holding its later
// events back meanwhile; the end of a draw leaves the engine's stack before
// the picture is checked and handed over, so the engine is read while the
// output stage runs.
class PageRenderer final : public QObject {
    Q_OBJECT
public:
    PageRenderer(TBrowserControl& webBrowser, PageBitmap& pageBitmap, TRendererFrontEnd& frontEnd, TRenderRules rules,
                 QObject* parent = nullptr);
    ~PageRenderer() override;

    // Starts a capture of job.Address. A navigation that cannot start is a
    // Start failure, told before this returns.
    void Start(const TCaptureJob& job);
    // Stops loading and marks the capture so that its output stage does
    // nothing.
    void Cancel();
    bool CancelRequested() const { return cancelRequested_; }

    // The size given to the control, then the size of the picture.
    int CaptureWidth = 0;
    int CaptureHeight = 0;

private:
    void WebBrowserDocumentComplete(const TBrowserFrame& pDisp, const QString& URL);
    void WebBrowserNavigateError(const TBrowserFrame& pDisp, const QString& URL, int StatusCode);
    void WebBrowserEngineFailed(const QString& Text);

    template <typename Steps>
    void RunHandler(Steps&& steps);
    void Fail(TFailureKind kind, const QString& text);
    void CompleteDocument(const TBrowserFrame& pDisp);
    void DrawPicture(TCapture& capture);
    void FinishCapture(TCapture& capture, const Result<void>& drawn);

    TBrowserControl& WebBrowser;
    PageBitmap& PageBitmap_;
    TRendererFrontEnd& front_;
    TRenderRules rules_;
    bool cancelRequested_ = false;
    std::unique_ptr<TCapture> capture_;
};
