#include "list/list_records.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>

namespace {

// How long after a page ends the files are written at the least: pages
// that end meanwhile are written with it. A sheet of many pages takes longer
// to write; the wait grows with it, so writing costs the run at most about
// a twentieth of its time.
constexpr int kWriteDelayMs = 250;
constexpr int kWaitPerWriteTime = 20;

QString ListName(const ListOptions& options)
{
    QString name = options.list == u"-" ? QStringLiteral("standard input") : QFileInfo(options.list).fileName();
    if (options.shard)
        name += QStringLiteral(" (share %1 of %2)").arg(options.shard->share).arg(options.shard->count);
    return name;
}

}  // namespace

TListRecords::TListRecords(const ListOptions& options, std::function<void(const QString&)> say) : say_(std::move(say))
{
    if (!options.reportFile.isEmpty())
        sheet_ = std::make_unique<TContactSheet>(options.reportFile, ListName(options));
    if (!options.failedFile.isEmpty())
        failedList_ = std::make_unique<TFailedList>(options.failedFile, options.foldedDefaults);
    pending_.setSingleShot(true);
    pending_.setInterval(kWriteDelayMs);
    QObject::connect(&pending_, &QTimer::timeout, &pending_, [this] { WriteNow(SheetState::Running, QString()); });
}

TListRecords::~TListRecords() = default;

Result<void> TListRecords::Start()
{
    return sheet_ ? sheet_->Start() : Result<void>();
}

void TListRecords::LineRead(int line, const QString& text)
{
    if (failedList_)
        lines_[line] = text;
}

void TListRecords::PictureMade(int line, const QImage& picture)
{
    if (!sheet_)
        return;
    if (const Result<void> added = sheet_->AddPicture(line, picture); !added)
        Fail(added.FailureText());
}

void TListRecords::PageEnded(const PageReport& report)
{
    const auto text = lines_.find(report.line);
    if (text != lines_.end()) {
        if (report.outcome != PageOutcome::Captured) {
            failedList_->Add(report.line, text->second);
            failedListChanged_ = true;
        }
        lines_.erase(text);
    }
    if (sheet_)
        sheet_->AddPage(report);
    Changed();
}

void TListRecords::PageStopped(int line)
{
    const auto text = lines_.find(line);
    if (text == lines_.end())
        return;
    LineNotRun(line, text->second);
    lines_.erase(text);
}

void TListRecords::LineNotRun(int line, const QString& text)
{
    if (!failedList_)
        return;
    failedList_->Add(line, text);
    failedListChanged_ = true;
}

void TListRecords::Changed()
{
    if (!pending_.isActive() && (sheet_ || failedListChanged_))
        pending_.start();
}

void TListRecords::RunEnded(const QString& signalName)
{
    pending_.stop();
    // The failed list is written in any case: a run that failed nothing
    // removes what an earlier run of the same name left.
    failedListChanged_ = true;
    WriteNow(signalName.isEmpty() ? SheetState::Complete : SheetState::Stopped, signalName);
}

void TListRecords::WriteNow(SheetState state, const QString& signalName)
{
    QElapsedTimer clock;
    clock.start();
    if (failedList_ && failedListChanged_) {
        failedListChanged_ = false;
        if (const Result<void> written = failedList_->Write(); !written)
            Fail(written.FailureText());
    }
    if (sheet_)
        if (const Result<void> written = sheet_->Write(state, signalName); !written)
            Fail(written.FailureText());
    pending_.setInterval(std::max(kWriteDelayMs, int(std::min<qint64>(clock.elapsed() * kWaitPerWriteTime, 60000))));
}

void TListRecords::Fail(const QString& error)
{
    if (!failed_)
        say_(error);
    failed_ = true;
}
