#pragma once

#include <QObject>
#include <QStringList>

#include "base/capture_job.h"
#include "base/page_bitmap.h"
#include "browser/web_browser.h"
#include "message_box.h"
#include "output/output_stage.h"
#include "render/page_renderer.h"
#include "render/renderer_front_end.h"
#include "time_limit.h"

// One run of Pixcli: one page, from the start of the process to EndRun.
// Nothing of it is ever seen: Pixcli needs no window of its own, since the
// browser control draws off-screen; boxes show only where a display is.
class TPixcliForm final : public QObject {
    Q_OBJECT
public:
    explicit TPixcliForm(QStringList arguments, QObject* parent = nullptr);
    ~TPixcliForm() override;

    // Reads the command line and starts the page loading. The run may have
    // ended already when it returns (usage text, failed check, no engine).
    void FormCreate();

    bool Ended() const { return ended_; }
    // 0 when the page was captured and every requested output made, 1 for a
    // failed run, 2 for an unusable command line.
    int ExitCode() const { return exitCode_; }

    // A failure box (the text with its full stop, on standard error, a box
    // only with a display), then the end of the run with exit code 1.
    void ShowFailure(const QString& text);

private:
    class RendererSide;
    class OutputSide;

    void WebBrowserNavigateError(const QString& url, int statusCode);
    void TimerTimer();
    void CompletionEndedQuietly();
    void RunPageOutputStage(PageBitmap& pageBitmap);
    // The output stage and, after its normal end, the second success
    // message. True when both went through and the run goes on.
    bool RunStageWithDoneMessage(PageBitmap& pageBitmap);
    void ShowMessageImage(const QString& text);
    // Shows a box; false when the run ended while it was open.
    bool Show(MessageKind kind, const QString& text);
    void EndRun();
    void FormClose();

    QStringList arguments_;
    TCaptureJob job_;
    PageBitmap pageBitmap_;
    TWebBrowserActiveX webBrowser_;
    TTimeLimit timer_;
    std::unique_ptr<RendererSide> rendererSide_;
    std::unique_ptr<OutputSide> outputSide_;
    std::unique_ptr<PageRenderer> renderer_;
    bool ended_ = false;
    bool makingMessageImage_ = false;
    int exitCode_ = 1;
};
