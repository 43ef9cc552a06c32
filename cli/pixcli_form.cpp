#include "pixcli_form.h"

#include <QDateTime>

#include "base/capture_error.h"
#include "base/output_file.h"
#include "base/screen_metrics.h"
#include "base/shown_text.h"
#include "base/stop_request.h"
#include "browser/engine/engine_source.h"
#include "options/command_line_reader.h"
#include "date_stamp.h"
#include "exit_code.h"
#include "failure_table.h"
#include "frontend/failure_texts.h"
#include "message_image.h"
#include "output/picture_stream.h"
#include "termination_signals.h"

namespace {

// A picture of fewer pixels in either direction fails the size check.
constexpr TRenderRules kRenderRules{51, false};

QString SecondSuccessText(const TCaptureJob& job)
{
    return QStringLiteral("Web page \"%1\" successfully saved in \"%2\"!").arg(job.Address, job.ImageFile);
}

}  // namespace

// Where the page renderer hands its outcome.
class TPixcliForm::RendererSide final : public TRendererFrontEnd {
public:
    explicit RendererSide(TPixcliForm& form) : form_(form) {}

    // The stage holds the control's events itself.
    void PictureReady(TPictureHandOver handOver) override
    {
        form_.timer_.Stop();
        form_.host_.PictureDrawn();
        for (const QString& notice : handOver.notices)
            form_.host_.WriteErrorLine(notice);
        // A picture that lacks part of its area is made, and the run says so.
        form_.gaps_ = handOver.gaps;
        if (!form_.gaps_.isEmpty())
            form_.host_.WriteErrorLine(form_.gaps_);
        form_.RunPageOutputStage(handOver.pageBitmap, std::move(handOver.written));
    }
    void CaptureFailed(const TCaptureFailure& failure) override { form_.Fail(failure); }
    bool HoldForRoom(qint64 bytes, std::function<void()> resume) override
    {
        return form_.host_.HoldForRoom(bytes, std::move(resume));
    }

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
    int PrinterIndex(const TCaptureJob&) const override { return -1; }
    // Pixcli ends right after the copy; the picture must outlive it.
    ClipboardKeeper Clipboard() const override { return ClipboardKeeper::HelperProcess; }
    bool ShowInformation(const QString& text) override { return form_.Show(MessageKind::Information, text); }

private:
    TPixcliForm& form_;
};

TPixcliForm::TPixcliForm(TRunHost& host, QObject* parent)
    : QObject(parent),
      host_(host),
      rendererSide_(std::make_unique<RendererSide>(*this)),
      outputSide_(std::make_unique<OutputSide>(*this))
{
    renderer_ = std::make_unique<PageRenderer>(webBrowser_, pageBitmap_, *rendererSide_, kRenderRules);
    connect(&timer_, &TTimeLimit::Fired, this, &TPixcliForm::TimerTimer);
}

TPixcliForm::~TPixcliForm() = default;

void TPixcliForm::Start(const ReadJob& read, std::shared_ptr<EngineSource> engines)
{
    pageBitmap_ = PageBitmap();
    gaps_.clear();
    job_ = read.job;
    CreateImageFolder(read);
    if (engines)
        webBrowser_.UseEngineSource(std::move(engines));

    timer_.Arm(job_.TimeoutSeconds);
    renderer_->Start(job_);
}

void TPixcliForm::PrepareEngine(std::shared_ptr<EngineSource> engines)
{
    webBrowser_.UseEngineSource(std::move(engines));
    webBrowser_.Prestart();
}

void TPixcliForm::EndBySignal(int signal)
{
    if (Ended())
        return;
    // Heard while a stage runs (its box open, its file being written): the
    // stage ends first.
    if (stagesRunning_ > 0)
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

void TPixcliForm::Fail(const TCaptureFailure& failure)
{
    if (Ended())
        return;
    const TFailureRow& row = PixcliFailureRow(failure.Kind);
    const TFailureShown shown = job_.SuppressErrors ? row.suppressed : row.shown;
    // Addresses are quoted without their credentials.
    const QString text = WithoutCredentials(PixcliFailureText(failure, shown));
    exitCode_ = row.exitCode;
    if (firstFailure_.isEmpty())
        firstFailure_ = text;
    switch (shown) {
    case TFailureShown::MessageImage:
        ShowMessageImage(text);
        return;
    case TFailureShown::MessageImageBeforeOutput:
        if (EndIfStopRequested())
            return;
        // Before the output stage there is no picture yet, and the run
        // leaves one that says what went wrong. A failure inside the output
        // stage is shown as it is: a message image would go through the
        // same steps again.
        if (phase_ >= RunPhase::Output)
            ShowFailure(text);
        else
            ShowMessageImage(text);
        return;
    case TFailureShown::MessageImageWithoutTimeLimit:
        // Without a time limit nothing else would ever end such a run.
        if (job_.TimeoutSeconds == 0)
            ShowMessageImage(text);
        return;
    case TFailureShown::ErrorBox:
        timer_.Stop();
        Show(MessageKind::Error, text);
        EndRun();
        return;
    case TFailureShown::FailureBox:
        ShowFailure(text);
        return;
    case TFailureShown::ErrorLine:
        host_.WriteErrorLine(FailureText(text));
        return;
    }
}

void TPixcliForm::TimerTimer()
{
    Fail(TCaptureFailure{TFailureKind::TimeLimit, QStringLiteral("Timeout!"), {}, 0});
}

bool TPixcliForm::StageEnded(const OutputResult& result, PageBitmap& pageBitmap)
{
    if (result.Outcome == OutputOutcome::Failed) {
        Fail(result.Failure);
        return false;
    }
    if (result.Outcome != OutputOutcome::Completed || Ended())
        return false;
    host_.PictureMade(pageBitmap);
    return !job_.ShowDoneMessage || Show(MessageKind::Information, SecondSuccessText(job_));
}

void TPixcliForm::RunPageOutputStage(PageBitmap& pageBitmap, std::unique_ptr<PictureStream> written)
{
    // A signal that came before the stage: no new file at all.
    if (Ended() || EndIfStopRequested())
        return;
    MoveOn(RunPhase::Output);
    RunStage(pageBitmap, std::move(written), [this](bool madeAll) {
        if (madeAll)
            exitCode_ = gaps_.isEmpty() ? kExitCaptured : kExitIncomplete;
        // A signal held back over the stage ends the run now, with its files.
        if (EndIfStopRequested())
            return;
        EndRun();
    });
}

// The files of a run are all from this run or none: a signal that comes
// while the stage writes them takes effect when the stage ends (a second
// one still ends the program at once). Nothing of the page reaches the run
// meanwhile: its events wait until the stage has ended, as they would for a
// stage run within one event.
void TPixcliForm::RunStage(PageBitmap& pageBitmap, std::unique_ptr<PictureStream> written,
                           std::function<void(bool)> then)
{
    auto deferral = std::make_shared<StopDeferral>();
    auto events = std::make_shared<TEventHold>(webBrowser_.HoldEvents());
    ++stagesRunning_;
    stages_.push_back(std::make_unique<OutputStage>(job_, pageBitmap, *outputSide_, std::move(written)));
    stages_.back()->Start(
        [this, &pageBitmap, deferral, events, then = std::move(then)](const OutputResult& result) mutable {
            const size_t stagesBefore = stages_.size();
            const bool madeAll = StageEnded(result, pageBitmap);
            --stagesRunning_;
            deferral.reset();
            // A failure shown as a message image started a stage of its own,
            // whose end ends the run.
            if (stages_.size() == stagesBefore)
                then(madeAll);
            events->Release();
        });
}

void TPixcliForm::ShowMessageImage(const QString& text)
{
    webBrowser_.Stop();
    timer_.Stop();
    if (Ended() || EndIfStopRequested())
        return;
    // The picture holds the reason; a script's log gets it too, once: the
    // message image's own pass meets an unsupported extension again.
    if (text != messageImageText_)
        host_.WriteErrorLine(text);
    // A message image is made at most once: a second one ends the run.
    if (phase_ == RunPhase::MessageImage) {
        EndRun();
        return;
    }
    MoveOn(RunPhase::MessageImage);
    messageImageText_ = text;
    exitCode_ = kExitRunFailed;
    try {
        const ScreenMetrics screen = PrimaryScreenMetrics();
        PaintMessageImage(pageBitmap_, text, screen.pixels, screen.logicalDpiY, job_.MessageBackColor,
                          job_.MessageFontColor, job_.TrueColor ? kTrueColorPageFormat : kThumbBitmapFormat);
    } catch (const std::exception& error) {
        ShowFailure(ExceptionText(error));
        return;
    }
    RunStage(pageBitmap_, nullptr, [this](bool) {
        if (EndIfStopRequested())
            return;
        EndRun();
    });
}

void TPixcliForm::ShowFailure(const QString& text)
{
    if (Ended() || EndIfStopRequested())
        return;
    exitCode_ = kExitRunFailed;
    if (Show(MessageKind::Failure, text))
        EndRun();
}

bool TPixcliForm::Show(MessageKind kind, const QString& text)
{
    if (Ended())
        return false;
    host_.ShowMessage(kind, WithoutCredentials(text));
    return !Ended();
}

void TPixcliForm::EndRun()
{
    if (Ended())
        return;
    phase_ = RunPhase::Ended;
    timer_.Stop();
    // Late events of the control find the run ended and produce nothing.
    disconnect(&webBrowser_, nullptr, renderer_.get(), nullptr);
    const TWebBrowserActiveX::PageFacts facts = webBrowser_.Facts();
    info_ = PageInfo{facts.title, WithoutCredentials(facts.finalAddress), facts.status};
    webBrowser_.Stop();
    FormClose();
    if (!WriteInfoFile() && (exitCode_ == kExitCaptured || exitCode_ == kExitIncomplete))
        exitCode_ = kExitRunFailed;
    host_.RunEnded(exitCode_);
}

bool TPixcliForm::WriteInfoFile()
{
    if (job_.InfoFile.isEmpty())
        return true;
    const QString outcome = exitCode_ == kExitCaptured     ? QStringLiteral("captured")
                            : exitCode_ == kExitIncomplete ? QStringLiteral("incomplete")
                                                           : QStringLiteral("failed");
    const QByteArray bytes = PageInfoFile(WithoutCredentials(job_.Address), job_.ImageFile, outcome,
                                          exitCode_ == kExitIncomplete ? gaps_ : firstFailure_, info_);
    const Result<void> written = WriteOutputFile(job_.InfoFile, bytes);
    if (written)
        return true;
    host_.WriteErrorLine(FailureText(
        QStringLiteral("The info file %1 could not be written: %2").arg(job_.InfoFile, written.FailureText())));
    return false;
}

void TPixcliForm::FormClose()
{
    pageBitmap_ = PageBitmap();
}
