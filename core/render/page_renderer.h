#pragma once

#include "browser/browser_control.h"
#include "base/capture_job.h"
#include "base/page_bitmap.h"
#include "render/renderer_front_end.h"

#include <QObject>
#include <QRect>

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

// Turns the job's Address into the PageBitmap: starts the browser control on
// it, and on the completion of the top-level document measures the page,
// sizes the control, has it paint itself once, checks the picture's size and
// hands the picture over. Every capture ends in one outcome for the front
// end: the picture, or a failure of a kind with its text.
//
// The control measures a finished document before announcing it and paints
// asynchronously, holding its later events back meanwhile; so each completion
// runs the steps below to their end before any other event of the control.
class PageRenderer final : public QObject {
    Q_OBJECT
public:
    PageRenderer(TBrowserControl& webBrowser, PageBitmap& pageBitmap, TRendererFrontEnd& frontEnd,
                 TRenderRules rules, QObject* parent = nullptr);
    ~PageRenderer() override;

    // Starts a capture of job.Address. A navigation that cannot start is a
    // Start failure, told before this returns.
    void Start(const TCaptureJob& job);
    // Stops loading and marks the capture so that its output stage does
    // nothing.
    void Cancel();
    bool CancelRequested() const { return cancelRequested_; }

    // At the hand-over: the picture's file, written by the front end's
    // stream while the picture was drawn, all its rows written; null when
    // none was.
    std::unique_ptr<PictureStream> TakePictureStream();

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
    void DrawPicture();
    void FinishCapture(const QString& drawError);
    void HandOver();

    TBrowserControl& WebBrowser;
    PageBitmap& PageBitmap_;
    TRendererFrontEnd& front_;
    TRenderRules rules_;
    TCaptureJob job_;
    bool cancelRequested_ = false;
    // Counts the captures started, so that the end of a draw that belongs to
    // an earlier one is recognised and dropped.
    int capture_ = 0;
    // Counts the pictures asked for, so that a picture held back for room
    // is drawn only if no later completion has asked for another.
    int pictureRequest_ = 0;
    // The control's picture at CaptureWidth x CaptureHeight while it is drawn.
    QImage offscreen_;
    // What of the page the picture shows, in CSS pixels.
    QRect area_;
    // The smallest side the picture may have: the program's rule for a page;
    // any non-empty element is captured, however small.
    int smallestSide_ = 1;
    // The front end's file of the picture being drawn; it reads offscreen_'s
    // memory, so it is declared after it and dropped before it is freed.
    std::unique_ptr<PictureStream> stream_;
};
