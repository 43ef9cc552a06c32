#include "pixcli_form.h"

#include <QDateTime>

#include "base/capture_error.h"
#include "base/screen_metrics.h"
#include "base/stop_request.h"
#include "browser/browser_engine.h"
#include "command_line_reader.h"
#include "date_stamp.h"
#include "exit_code.h"
#include "frontend/failure_texts.h"
#include "message_image.h"
#include "termination_signals.h"

namespace {

// Raised out of the output stage when the run ended while one of its boxes
// was open: the stage must not go on.
class RunEnded : public CaptureError {
public:
    RunEnded() : CaptureError(QString()) {}
};

QString NavigateErrorText(const QString& url, int statusCode)
{
    return QStringLiteral("Unable to retrieve data from \"%1\"! Error Code: %2.").arg(url).arg(statusCode);
}

QString SecondSuccessText(const TCaptureJob& job)
{
    return QStringLiteral("Web page \"%1\" successfully saved in \"%2\"!").arg(job.Address, job.ImageFile);
}

}  // namespace

// What the page renderer asks of the run.
class TPixcliForm::RendererSide final : public TRendererFrontEnd {
public:
    explicit RendererSide(TPixcliForm& form) : form_(form) {}

    void ShowErrorMessage(const QString& text) override { form_.Show(MessageKind::Error, text); }
    void ReportNavigateError(const QString& url, int statusCode) override
    {
        form_.WebBrowserNavigateError(url, statusCode);
    }
    void HandlerFailed(const QString& text) override { form_.RunFailed(text); }
    void RunOutputStage(const TCaptureJob&, PageBitmap& pageBitmap) override
    {
        form_.host_.PictureDrawn();
        form_.RunPageOutputStage(pageBitmap);
    }
    void CompletionEndedQuietly() override { form_.CompletionEndedQuietly(); }
    bool HoldForRoom(qint64 bytes, std::function<void()> resume) override
    {
        return form_.host_.HoldForRoom(bytes, std::move(resume));
    }
    void StopTimeLimit() override { form_.timer_.Stop(); }
    void ShowMessageImage(const QString& text) override { form_.ShowMessageImage(text); }
    void EndRun() override { form_.EndRun(); }

private:
    TPixcliForm& form_;
};

// What the output stage asks of the run.
class TPixcliForm::OutputSide final : public OutputFrontEnd {
public:
    explicit OutputSide(TPixcliForm& form) : form_(form) {}

    void DrawDateStamp(PageBitmap& page) override
    {
        ::DrawDateStamp(page, form_.job_, QDateTime::currentDateTime(), PrimaryScreenMetrics().logicalDpiY);
    }
    bool ShowMessageImage(const QString& text) override
    {
        form_.ShowMessageImage(text);
        return true;
    }
    void WriteFailedQuietly(const QString& text) override { form_.host_.WriteErrorLine(FailureText(text)); }
    int PrinterIndex(const TCaptureJob&) const override { return -1; }
    // Pixcli ends right after the copy; the picture must outlive it.
    ClipboardKeeper Clipboard() const override { return ClipboardKeeper::HelperProcess; }
    void ShowInformation(const QString& text) override
    {
        if (!form_.Show(MessageKind::Information, text))
            throw RunEnded();
    }

private:
    TPixcliForm& form_;
};

TPixcliForm::TPixcliForm(TRunHost& host, QObject* parent)
    : QObject(parent),
      host_(host),
      rendererSide_(std::make_unique<RendererSide>(*this)),
      outputSide_(std::make_unique<OutputSide>(*this))
{
    renderer_ = std::make_unique<PageRenderer>(TRendererKind::CommandLine, webBrowser_, pageBitmap_, *rendererSide_);
    connect(&timer_, &TTimeLimit::Fired, this, &TPixcliForm::TimerTimer);
}

TPixcliForm::~TPixcliForm() = default;

void TPixcliForm::Start(const ReadJob& read, PageEngine engine)
{
    renderer_->PrepareRun();
    pageBitmap_ = PageBitmap();
    job_ = read.job;
    CreateImageFolder(read);
    if (!engine.failure.isEmpty()) {
        RunFailed(engine.failure);
        return;
    }
    if (engine.shared)
        webBrowser_.UseEngine(std::move(engine.shared));

    timer_.Arm(job_.TimeoutSeconds);
    try {
        renderer_->StartRun(job_);
    } catch (const CaptureError& error) {
        RunFailed(error.text());
    }
}

void TPixcliForm::PrepareEngine(std::shared_ptr<BrowserEngine> engine)
{
    webBrowser_.UseEngine(std::move(engine));
    webBrowser_.Prestart();
}

void TPixcliForm::EndBySignal(int signal)
{
    if (ended_)
        return;
    exitCode_ = ExitCodeOfSignal(signal);
    host_.WriteErrorLine(QStringLiteral("The run was ended by %1.").arg(TTerminationSignals::Name(signal)));
    EndRun();
}

bool TPixcliForm::EndIfStopRequested()
{
    if (!StopRequested() || TTerminationSignals::Received() == 0)
        return false;
    EndBySignal(TTerminationSignals::Received());
    return true;
}

void TPixcliForm::RunFailed(const QString& text)
{
    if (EndIfStopRequested())
        return;
    // Before the output stage there is no picture yet, and the run leaves
    // one that says what went wrong. A failure inside the output stage is
    // shown as it is: a message image would go through the same steps again.
    if (outputStarted_)
        ShowFailure(text);
    else
        ShowMessageImage(text);
}

void TPixcliForm::WebBrowserNavigateError(const QString& url, int statusCode)
{
    // A failing frame ends the run as a failing page does.
    ShowMessageImage(NavigateErrorText(url, statusCode));
}

void TPixcliForm::TimerTimer() { ShowMessageImage(QStringLiteral("Timeout!")); }

void TPixcliForm::CompletionEndedQuietly()
{
    // Without a time limit nothing else would ever end such a run.
    if (job_.TimeoutSeconds == 0)
        ShowMessageImage(QStringLiteral("Unable to capture \"%1\"! The page has no document to draw.").arg(job_.Address));
}

bool TPixcliForm::RunStageWithDoneMessage(PageBitmap& pageBitmap)
{
    if (RunOutputStage(job_, pageBitmap, *outputSide_) != OutputOutcome::Completed || ended_)
        return false;
    return !job_.ShowDoneMessage || Show(MessageKind::Information, SecondSuccessText(job_));
}

void TPixcliForm::RunPageOutputStage(PageBitmap& pageBitmap)
{
    if (ended_)
        return;
    outputStarted_ = true;
    try {
        if (RunStageWithDoneMessage(pageBitmap))
            exitCode_ = kExitCaptured;
    } catch (const RunEnded&) {
        return;
    }
    // Other failures pass on to the renderer, which reports them.
    EndRun();
}

void TPixcliForm::ShowMessageImage(const QString& text)
{
    webBrowser_.Stop();
    timer_.Stop();
    if (ended_ || EndIfStopRequested())
        return;
    // The picture holds the reason; a script's log gets it too, once: the
    // message image's own pass meets an unsupported extension again.
    if (text != messageImageText_)
        host_.WriteErrorLine(text);
    // A message image is made at most once: a second one ends the run.
    if (makingMessageImage_) {
        EndRun();
        return;
    }
    makingMessageImage_ = true;
    messageImageText_ = text;
    outputStarted_ = true;
    exitCode_ = kExitRunFailed;
    try {
        const ScreenMetrics screen = PrimaryScreenMetrics();
        PaintMessageImage(pageBitmap_, text, screen.pixels, screen.logicalDpiY, job_.MessageBackColor,
                          job_.MessageFontColor, job_.TrueColor ? kTrueColorPageFormat : kThumbBitmapFormat);
        RunStageWithDoneMessage(pageBitmap_);
    } catch (const RunEnded&) {
        return;
    } catch (const CaptureError& error) {
        ShowFailure(error.text());
        return;
    } catch (const std::bad_alloc&) {
        ShowFailure(OutOfMemoryText());
        return;
    }
    EndRun();
}

void TPixcliForm::ShowFailure(const QString& text)
{
    if (ended_ || EndIfStopRequested())
        return;
    exitCode_ = kExitRunFailed;
    if (Show(MessageKind::Failure, text))
        EndRun();
}

bool TPixcliForm::Show(MessageKind kind, const QString& text)
{
    if (ended_)
        return false;
    host_.ShowMessage(kind, text);
    return !ended_;
}

void TPixcliForm::EndRun()
{
    if (ended_)
        return;
    ended_ = true;
    timer_.Stop();
    // Late events of the control find the run ended and produce nothing.
    disconnect(&webBrowser_, nullptr, renderer_.get(), nullptr);
    webBrowser_.Stop();
    FormClose();
    host_.RunEnded(exitCode_);
}

void TPixcliForm::FormClose() { pageBitmap_ = PageBitmap(); }
