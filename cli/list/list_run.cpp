#include "list/list_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <variant>

#include "options/argument_splitter.h"
#include "base/capture_error.h"
#include "base/memory_room.h"
#include "base/shown_text.h"
#include "browser/engine/engine_source.h"
#include "options/command_line_reader.h"
#include "exit_code.h"
#include "frontend/message_kind.h"
#include "list/list_records.h"
#include "list/list_source.h"
#include "pixcli_form.h"
#include "list/progress_line.h"
#include "list/run_files.h"
#include "run_host.h"
#include "termination_signals.h"

namespace {

bool HasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// A file name no one could type again, and that would show as something
// else on a terminal or in a folder listing.
QString ControlCharacterProblem(const TCaptureJob& job)
{
    if (HasControlCharacter(job.ImageFile))
        return QStringLiteral("The image file name holds a control character");
    if (job.CreateThumb && HasControlCharacter(job.ThumbFile))
        return QStringLiteral("The thumbnail file name holds a control character");
    return {};
}

}  // namespace

// One page of the list: a whole run, whose messages and end come to the list.
class TListRun::Page final : public TRunHost {
public:
    explicit Page(TListRun& list) : list_(list), form_(*this) {}

    void Prepare(std::shared_ptr<EngineSource> engines) { form_.PrepareEngine(std::move(engines)); }

    void Start(int line, const ReadJob& read, std::shared_ptr<EngineSource> engines)
    {
        report_.line = line;
        report_.address = read.job.Address;
        report_.imageFile = read.job.ImageFile;
        if (read.job.CreateThumb)
            report_.thumbFile = read.job.ThumbFile;
        clock_.start();
        form_.Start(read, std::move(engines));
    }

    // Success messages have no place in a list; stdout is the report's.
    void ShowMessage(MessageKind kind, const QString& text) override
    {
        if (kind != MessageKind::Information)
            Fail(kind == MessageKind::Failure ? FailureText(text) : text);
    }
    void WriteErrorLine(const QString& text) override { Fail(text); }
    bool HoldForRoom(qint64 bytes, std::function<void()> resume) override
    {
        return !list_.memory_.Ask(this, bytes, std::move(resume));
    }
    void PictureDrawn() override { list_.memory_.Drawn(this); }
    void PictureMade(const QImage& picture) override { list_.records_->PictureMade(report_.line, picture); }
    void RunEnded(int exitCode) override
    {
        report_.outcome = exitCode == kExitCaptured     ? PageOutcome::Captured
                          : exitCode == kExitIncomplete ? PageOutcome::Incomplete
                                                        : PageOutcome::Failed;
        report_.info = form_.Info();
        report_.milliseconds = clock_.elapsed();
        if (report_.outcome == PageOutcome::Failed && report_.error.isEmpty())
            report_.error = QStringLiteral("The page could not be captured");
        list_.PageEnded(*this);
    }

    int Line() const { return report_.line; }
    const PageReport& Report() const { return report_; }
    TPixcliForm& Form() { return form_; }

private:
    // The first failure says why the page failed; every one is a line.
    void Fail(const QString& text)
    {
        if (report_.error.isEmpty())
            report_.error = text;
        list_.WriteFailure(report_.line, text);
    }

    TListRun& list_;
    PageReport report_;
    QElapsedTimer clock_;
    TPixcliForm form_;
};

TListRun::TListRun(QStringList arguments, const ReadList& read, QString imageFolder, QObject* parent)
    : QObject(parent),
      arguments_(std::move(arguments)),
      options_(read.list),
      imageFolder_(std::move(imageFolder)),
      progress_(std::make_unique<TProgressLine>()),
      records_(std::make_unique<TListRecords>(options_, [this](const QString& text) { progress_->WriteLine(text); })),
      runFiles_(std::make_unique<TRunFiles>(options_)),
      // A remote engine is connected to again after a loss: a browser that
      // restarted serves the rest of the list, and one that is gone fails
      // each page in turn. Our own engine is started again.
      engines_(read.remoteEngine ? EngineSource::Remote(*read.remoteEngine) : EngineSource::Own()),
      memory_([] { return MemoryRoom(ReadMemoryLimits()); },
              [this](const void* page, TPageMemory::Resume resume) {
                  // Pages go on from the event loop, never inside another
                  // page's handler; one that has ended meanwhile stays ended.
                  QTimer::singleShot(0, this, [this, page, resume = std::move(resume)] {
                      if (!ended_ && memory_.Holds(page))
                          resume();
                  });
              })
{
    // A remote browser that answers again takes the lines still waiting.
    engines_->OnReconnected([this] { ScheduleFill(); });
}

TListRun::~TListRun()
{
    // Pages before the engine they share.
    warm_.reset();
    running_.clear();
    finished_.clear();
    engines_.reset();
}

void TListRun::EndUnusable(const QString& message)
{
    ended_ = true;
    exitCode_ = kExitUnusableCommandLine;
    progress_->WriteLine(message);
}

void TListRun::Start()
{
    // A run file in place of the list or of another would destroy it.
    if (const QString clash = runFiles_->Clash(); !clash.isEmpty()) {
        EndUnusable(clash);
        return;
    }
    std::function<bool(int)> takes;
    if (options_.shard)
        takes = [shard = *options_.shard](int line) { return shard.Takes(line); };
    Result<std::unique_ptr<TListSource>> opened = TListSource::Open(options_.list, std::move(takes));
    if (!opened) {
        EndUnusable(opened.FailureText());
        return;
    }
    source_ = std::move(opened.Value());
    if (const Result<void> started = records_->Start(); !started) {
        EndUnusable(started.FailureText());
        return;
    }
    connect(source_.get(), &TListSource::Arrived, this, &TListRun::ScheduleFill);
    ScheduleFill();
}

void TListRun::ScheduleFill()
{
    if (fillScheduled_ || ended_)
        return;
    fillScheduled_ = true;
    QTimer::singleShot(0, this, &TListRun::Fill);
}

// Pages start from the event loop only, never inside another page's handler.
void TListRun::Fill()
{
    fillScheduled_ = false;
    finished_.clear();
    if (ended_)
        return;
    // A few lines a turn: lines that end at once (unusable, or failed on a
    // lost engine) must not keep the event loop from signals and timers.
    int handled = 0;
    while (int(running_.size()) < options_.pagesAtOnce && !ended_) {
        if (++handled > kLinesPerTurn) {
            ScheduleFill();
            break;
        }
        const std::optional<ListLine> line = source_->NextLine();
        if (!line)
            break;
        if (!line->unusable.isEmpty()) {
            // Written to the failed list as it stood, like every failed line.
            records_->LineRead(line->number, line->text);
            ReportUnusable(line->number, QString(), line->unusable);
        } else
            StartLine(line->number, line->text);
    }
    WarmNextPage();
    const int running = int(running_.size());
    progress_->Show(pagesDone_, pagesFailed_, running,
                    source_->Complete() ? pagesDone_ + running + source_->Waiting() : -1);
    if (running == 0 && source_->AtEnd())
        Finish();
}

// While pages run, the next one's context and page are made, so that it
// starts loading as soon as a page ends.
void TListRun::WarmNextPage()
{
    if (warm_ || source_->AtEnd() || !engines_->Live())
        return;
    warm_ = std::make_unique<Page>(*this);
    warm_->Prepare(engines_);
}

void TListRun::StartLine(int number, const QString& line)
{
    records_->LineRead(number, line);
    const QStringList arguments = SplitArguments(line) + arguments_;
    const auto reading = ReadListLine(arguments, QLocale::system(), imageFolder_);
    if (const auto* failed = std::get_if<FailedCheck>(&reading)) {
        ReportUnusable(number, OptionValue(arguments, u"/u"), failed->message);
        return;
    }
    const ReadJob& read = std::get<ReadJob>(reading);
    if (const QString why = ControlCharacterProblem(read.job); !why.isEmpty()) {
        ReportUnusable(number, read.job.Address, why);
        return;
    }

    // Two pages writing one file would leave only the later picture.
    QStringList files{read.job.ImageFile};
    if (read.job.CreateThumb)
        files << read.job.ThumbFile;
    QStringList keys;
    for (const QString& file : files) {
        if (const QString clash = runFiles_->ClashWithPage(file); !clash.isEmpty()) {
            ReportUnusable(number, read.job.Address, clash);
            return;
        }
        const QString key = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
        if (const auto claimed = claimedFiles_.find(key); claimed != claimedFiles_.end()) {
            ReportUnusable(number, read.job.Address,
                           QStringLiteral("The file \"%1\" is written by line %2 already!")
                               .arg(file, QString::number(claimed->second)));
            return;
        }
        keys << key;
    }
    for (const QString& key : keys)
        claimedFiles_.emplace(key, number);

    std::unique_ptr<Page> owned = warm_ ? std::move(warm_) : std::make_unique<Page>(*this);
    Page& page = *owned;
    running_.emplace(number, std::move(owned));
    // May end at once (no engine), and so leave running_ before it returns.
    page.Start(number, read, engines_);
}

void TListRun::ReportUnusable(int number, const QString& address, const QString& why)
{
    PageReport report;
    report.line = number;
    report.address = address;
    report.outcome = PageOutcome::Unusable;
    report.error = why;
    WriteFailure(number, why);
    Report(report);
}

void TListRun::PageEnded(Page& page)
{
    const auto entry = running_.find(page.Line());
    if (entry == running_.end())
        return;
    finished_.push_back(std::move(entry->second));
    running_.erase(entry);
    memory_.Release(&page);
    if (ended_)
        return;
    Report(page.Report());
    ScheduleFill();
}

void TListRun::Report(const PageReport& page)
{
    // Addresses are shown without their credentials; the failed list keeps
    // the line as it stood, to run it again.
    PageReport report = page;
    report.address = WithoutCredentials(report.address);
    report.error = WithoutCredentials(report.error);
    ++pagesDone_;
    if (report.outcome != PageOutcome::Captured)
        ++pagesFailed_;
    std::fputs(PageReportLine(report).toUtf8().constData(), stdout);
    std::fflush(stdout);
    records_->PageEnded(report);
}

void TListRun::WriteFailure(int line, const QString& text)
{
    if (!ended_)
        progress_->WriteLine(QStringLiteral("line %1: %2").arg(QString::number(line), WithoutCredentials(text)));
}

void TListRun::Finish()
{
    ended_ = true;
    // A signal may have ended the last pages before it reached the list.
    const int signal = TTerminationSignals::Received();
    // A list cut short is a failure too: its last pages were never run.
    if (!source_->ReadError().isEmpty())
        progress_->WriteLine(source_->ReadError());
    records_->RunEnded(signal != 0 ? TTerminationSignals::Name(signal) : QString());
    if (signal != 0)
        exitCode_ = ExitCodeOfSignal(signal);
    else
        exitCode_ = pagesFailed_ > 0 || !source_->ReadError().isEmpty() || records_->Failed() ? kExitRunFailed
                                                                                              : kExitCaptured;
    progress_->Close();
    QCoreApplication::exit(exitCode_);
}

void TListRun::EndBySignal(int signal)
{
    if (ended_)
        return;
    progress_->WriteLine(QStringLiteral("The run was ended by %1.").arg(TTerminationSignals::Name(signal)));
    ended_ = true;
    exitCode_ = ExitCodeOfSignal(signal);
    std::vector<Page*> pages;
    for (const auto& [line, page] : running_)
        pages.push_back(page.get());
    // What the signal kept from its end goes into the failed list, to be
    // run again: the pages running and the lines not started (those read so
    // far from a pipe, all that are left of a file).
    for (Page* page : pages)
        records_->PageStopped(page->Line());
    if (source_)
        while (const std::optional<ListLine> line = source_->NextLine())
            records_->LineNotRun(line->number, line->text);
    for (Page* page : pages)
        page->Form().EndBySignal(signal);
    records_->RunEnded(TTerminationSignals::Name(signal));
    progress_->Close();
    QCoreApplication::exit(exitCode_);
}

void TListRun::HandlerFailed(const QString& text)
{
    std::vector<Page*> pages;
    for (const auto& [line, page] : running_)
        pages.push_back(page.get());
    for (Page* page : pages)
        page->Form().ShowFailure(text);
}
