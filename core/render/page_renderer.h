#pragma once

#include "browser/browser_control.h"
#include "base/capture_job.h"
#include "base/page_bitmap.h"
#include "render/renderer_front_end.h"

#include <QObject>

enum class TRendererKind { Desktop, CommandLine };

// Turns the job's Address into the PageBitmap: starts the browser control on
// it, and on the completion of the top-level document measures the page,
// sizes the control, has it paint itself once, checks the picture's size and
// hands over to the output stage.
//
// The control measures a finished document before announcing it and paints
// asynchronously, holding its later events back meanwhile; so each completion
// runs the steps below to their end before any other event of the control.
class PageRenderer final : public QObject {
    Q_OBJECT
public:
    PageRenderer(TRendererKind kind, TBrowserControl& webBrowser, PageBitmap& pageBitmap,
                 TRendererFrontEnd& frontEnd, QObject* parent = nullptr);
    ~PageRenderer() override;

    // Desktop program: starts a capture of job.Address. A failure to start
    // the navigation raises CaptureError with the control's text.
    void StartCapture(const TCaptureJob& job);
    // Desktop program: stops loading and marks the capture so that its
    // output stage does nothing.
    void Cancel();
    bool CancelRequested() const { return cancelRequested_; }

    // Command-line program, while its window is created: PrepareRun first,
    // StartRun (the navigation) last. StartRun raises CaptureError when the
    // navigation cannot start.
    void PrepareRun();
    void StartRun(const TCaptureJob& job);

    // The size given to the control, then the size of the picture.
    int CaptureWidth = 0;
    int CaptureHeight = 0;

    // Message texts of the size check.
    static QString SizeCheckMessage();
    static QString SizeCheckMessageImageText();

private:
    void WebBrowserDocumentComplete(const TBrowserFrame& pDisp, const QString& URL);
    void WebBrowserNavigateError(const TBrowserFrame& pDisp, const QString& URL, int StatusCode);
    void WebBrowserNewWindow2();
    void WebBrowserEngineFailed(const QString& Text);

    template <typename Steps>
    void RunHandler(Steps&& steps);
    void CompleteDocument(const TBrowserFrame& pDisp);
    void DrawPicture();
    void FinishCapture(const QString& drawError);
    bool SizeCheckFails() const;
    void FailSizeCheck();
    void HandOver();

    TRendererKind kind_;
    TBrowserControl& WebBrowser;
    PageBitmap& PageBitmap_;
    TRendererFrontEnd& front_;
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
};
