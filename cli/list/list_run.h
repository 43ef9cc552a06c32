#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "browser/devtools/devtools_endpoint.h"
#include "options/command_line_reader.h"
#include "exit_code.h"
#include "list/page_memory.h"
#include "list/page_report.h"
#include "pixcli_form.h"

class EngineSource;
class TListRecords;
class TListSource;
class TProgressLine;
class TRunFiles;

// Pixcli's list mode: every line of the list is one page, written as a
// command line; the options of the real command line are the defaults of
// every line, a line's own options win. Each page is a whole run of its own
// (its time limit, message image, thumbnail, crops, stamp), several at once
// on one engine, each in a browser context of its own. One page's failure
// never stops the others; a line that fails its checks is reported and
// skipped. No box is ever shown: every page ends in one line of JSON on
// standard output, and a failure in one line on standard error.
class TListRun final : public QObject {
    Q_OBJECT
public:
    // arguments: the whole command line, the list's own options included,
    // read and checked already (read); imageFolder: the DefaultImageFolder.
    TListRun(QStringList arguments, const ReadList& read, QString imageFolder, QObject* parent = nullptr);
    ~TListRun() override;

    // Opens the list and starts the first pages from the event loop. When
    // the list cannot be read, the run has ended already (exit code 2).
    void Start();

    bool Ended() const { return ended_; }
    // 0 when every page was captured, 1 when any was not, 2 for an
    // unusable command line.
    int ExitCode() const { return exitCode_; }

    // SIGINT, SIGTERM or SIGHUP: every page still running ends without a
    // picture, and the run with exit code 128 plus the signal's number.
    void EndBySignal(int signal);
    // An error that left a handler, which cannot tell its page: a failure of
    // every page running.
    void HandlerFailed(const QString& text);

private:
    class Page;

    void Fill();
    void WarmNextPage();
    void ScheduleFill();
    void StartLine(int number, const QString& line);
    void ReportUnusable(int number, const QString& address, const QString& why);
    void PageEnded(Page& page);
    void Report(const PageReport& report);
    void WriteFailure(int line, const QString& text);
    void Finish();
    void EndUnusable(const QString& message);

    // Lines handled in one turn of the event loop: lines that fail at once
    // must not keep signals and timers waiting.
    static constexpr int kLinesPerTurn = 8;

    QStringList arguments_;
    ListOptions options_;
    QString imageFolder_;
    std::unique_ptr<TListSource> source_;
    std::unique_ptr<TProgressLine> progress_;
    // The contact sheet and the failed list, when asked for.
    std::unique_ptr<TListRecords> records_;
    // The list and the run's own files, which no page may write.
    std::unique_ptr<TRunFiles> runFiles_;
    // The engine every page uses: the browser of "/cdp", or our own.
    std::shared_ptr<EngineSource> engines_;
    std::map<int, std::unique_ptr<Page>> running_;
    // The pictures of the pages running, against the memory there is.
    TPageMemory memory_;
    // The next page, its browser made ready before its line is read.
    std::unique_ptr<Page> warm_;
    // Pages that have ended, released on the next turn of the event loop
    // (they end from inside their own handlers).
    std::vector<std::unique_ptr<Page>> finished_;
    // The files the lines read so far write, and the line of each.
    std::map<QString, int> claimedFiles_;
    int lineNumber_ = 0;
    int pagesDone_ = 0;
    int pagesFailed_ = 0;
    bool fillScheduled_ = false;
    bool ended_ = false;
    int exitCode_ = kExitCaptured;
};
