#pragma once

#include <QImage>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

#include "list/contact_sheet.h"
#include "options/failed_list.h"
#include "options/option_table.h"
#include "list/page_report.h"

// The files a list run keeps beside its JSON lines, when asked for: the
// contact sheet ("/report") and the list of failed lines ("/failed"). Both
// are brought up to date a moment after pages end, a few pages at a time
// (a long list must not rewrite them for every page), and once more when
// the run ends, however it ends.
class TListRecords final {
public:
    // say: writes one of Pixcli's lines on standard error.
    TListRecords(const ListOptions& options, std::function<void(const QString&)> say);
    ~TListRecords();
    TListRecords(const TListRecords&) = delete;
    TListRecords& operator=(const TListRecords&) = delete;

    // Before the first page: writes the sheet of a run that has done
    // nothing yet, or fails with the reason when it cannot be done.
    Result<void> Start();
    // The text of a line handed to a page, as it stood in the list.
    void LineRead(int line, const QString& text);
    // The picture a page wrote, while it is still in memory.
    void PictureMade(int line, const QImage& picture);
    void PageEnded(const PageReport& report);
    // A line that a signal kept from its end: the page on line, still
    // running, or a line never started, with its text. The failed list
    // takes it, to be run again.
    void PageStopped(int line);
    void LineNotRun(int line, const QString& text);
    // The run has ended, by a signal when signalName is not empty.
    void RunEnded(const QString& signalName);
    // A file could not be written; said once on standard error.
    bool Failed() const { return failed_; }

private:
    void Changed();
    void WriteNow(SheetState state, const QString& signalName);
    void Fail(const QString& error);

    std::function<void(const QString&)> say_;
    std::unique_ptr<TContactSheet> sheet_;
    std::unique_ptr<TFailedList> failedList_;
    std::map<int, QString> lines_;
    QTimer pending_;
    bool failedListChanged_ = false;
    bool failed_ = false;
};
