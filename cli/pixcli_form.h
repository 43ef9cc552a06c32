#pragma once

#include <QObject>
#include <QString>

#include "base/capture_job.h"
#include "base/page_bitmap.h"
#include "browser/web_browser.h"
#include "options/command_line_reader.h"
#include "page_info.h"
#include "exit_code.h"
#include "frontend/message_kind.h"
#include "output/output_stage.h"
#include "render/page_renderer.h"
#include "render/renderer_front_end.h"
#include "run_host.h"
#include "time_limit.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class EngineSource;

// One run of Pixcli: one page, from its start to EndRun. Nothing of it is
// ever seen: Pixcli needs no window of its own, since the browser control
// draws off-screen. What the run says and its end go to its host: the
// process itself for a run on its own, the list for a page of a list.
class TPixcliForm final : public QObject {
    Q_OBJECT
public:
    explicit TPixcliForm(TRunHost& host, QObject* parent = nullptr);
    ~TPixcliForm() override;

    // The one way in: the job, read and checked, on an engine of engines
    // (our own when none is given). Arms the time limit and starts the page
    // loading. The run may have ended already when it returns (no engine).
    void Start(const ReadJob& read, std::shared_ptr<EngineSource> engines = nullptr);
    // A page of a list, before its line is known: makes the page's browser
    // context and its page on the engine of engines now, so that Start with
    // the same engines finds them ready.
    void PrepareEngine(std::shared_ptr<EngineSource> engines);

    bool Ended() const { return phase_ == RunPhase::Ended; }
    // 0 when the page was captured and every requested output made, 1 for a
    // failed run, 2 for an unusable command line.
    int ExitCode() const { return exitCode_; }
    // What the run learned of its page, once it has ended.
    const PageInfo& Info() const { return info_; }

    // A failure box (the text with its full stop, on standard error, a box
    // only with a display), then the end of the run with exit code 1.
    void ShowFailure(const QString& text);
    // An error that left an event handler: a failure of the run.
    void HandlerFailed(const QString& text) { ShowFailure(text); }

    // SIGINT, SIGTERM or SIGHUP: the run ends as the time limit would end
    // it, but without a picture, with exit code 128 plus the signal's number
    // and one line on standard error that names the signal.
    void EndBySignal(int signal);

private:
    class RendererSide;
    class OutputSide;

    void TimerTimer();
    // A failure of the run, shown as Pixcli's table of failures says.
    void Fail(const TCaptureFailure& failure);
    // written: the page's file, written while the page was drawn.
    void RunPageOutputStage(PageBitmap& pageBitmap, std::unique_ptr<PictureStream> written);
    // The output stage, with a stop request and the control's events held
    // back until it ends, and after its normal end the second success
    // message; then then, told whether both went through and the run goes
    // on. The stage's files are written off the event loop's thread, so
    // the engine is read meanwhile.
    void RunStage(PageBitmap& pageBitmap, std::unique_ptr<PictureStream> written, std::function<void(bool)> then);
    // The end of a stage: its failure shown, or the second success message.
    bool StageEnded(const OutputResult& result, PageBitmap& pageBitmap);
    void ShowMessageImage(const QString& text);
    // Ends the run by its signal when one asked the core to stop; a failure
    // seen meanwhile (a write given up for it) is no failure of the page.
    bool EndIfStopRequested();
    // Shows a box; false when the run ended while it was open.
    bool Show(MessageKind kind, const QString& text);
    void EndRun();
    // The job's info file, written as the run ends; false when it could not be.
    bool WriteInfoFile();
    void FormClose();

    TRunHost& host_;
    TCaptureJob job_;
    PageBitmap pageBitmap_;
    TWebBrowserActiveX webBrowser_;
    TTimeLimit timer_;
    std::unique_ptr<RendererSide> rendererSide_;
    std::unique_ptr<OutputSide> outputSide_;
    std::unique_ptr<PageRenderer> renderer_;
    // Where the run is. It only moves on: a page drawn while the message
    // image is made leaves the run at its message image, and once ended it
    // stays ended.
    enum class RunPhase { Capturing, Output, MessageImage, Ended };
    void MoveOn(RunPhase phase) { phase_ = std::max(phase_, phase); }
    RunPhase phase_ = RunPhase::Capturing;
    QString messageImageText_;
    // The output stages started, kept until the run goes (a stage may end
    // the run from its own end); how many of them are still running.
    std::vector<std::unique_ptr<OutputStage>> stages_;
    int stagesRunning_ = 0;
    int exitCode_ = kExitRunFailed;
    QString firstFailure_;
    // What the picture lacks (TPictureHandOver::gaps).
    QString gaps_;
    PageInfo info_;
};
