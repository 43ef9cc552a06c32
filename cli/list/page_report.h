#pragma once

#include <QString>

#include "page_info.h"

// How one page of a list ended.
enum class PageOutcome {
    Captured,  // the page was captured and every requested output made
    Failed,  // the run failed: a message image, a failure, the time limit
    Unusable,  // the line failed its checks; nothing was loaded
    Incomplete,  // captured, every output made, but part of its area could not be painted
};

// What a script learns of one page of a list.
struct PageReport {
    int line = 0;  // the page's line in the list, from 1
    QString address;
    QString imageFile;
    QString thumbFile;  // empty: no thumbnail
    PageOutcome outcome = PageOutcome::Failed;
    QString error;  // why it failed; empty when it did not
    qint64 milliseconds = 0;
    PageInfo info;  // none for an unusable line
};

// "captured", "failed", "unusable" or "incomplete".
QString OutcomeWord(PageOutcome outcome);

// The report as one line of JSON with its line feed, the fields in this
// order: line, address, image, thumbnail, outcome (OutcomeWord), error, ms, then title, final_address and status
// (PageInfoFields). A text that is empty is null.
QString PageReportLine(const PageReport& report);
