#pragma once

#include <QString>

#include "base/capture_failure.h"

// How Pixcli shows a failure of each kind.
enum class TFailureShown {
    MessageImage,  // the text painted in place of the page
    MessageImageBeforeOutput,  // a message image until the output stage has begun, a failure box after
    MessageImageWithoutTimeLimit,  // a message image; with a time limit set, the limit ends the run instead
    ErrorBox,  // an error box, then the end of the run
    FailureBox,  // a failure box, then the end of the run
    ErrorLine,  // one line on standard error and no box; the run ends where it is
};

struct TFailureRow {
    TFailureKind kind;
    TFailureShown shown;  // without /s
    TFailureShown suppressed;  // with /s
    int exitCode;
};

// The row of kind in Pixcli's one table of failures.
const TFailureRow& PixcliFailureRow(TFailureKind kind);

// The text Pixcli shows for failure, as shown shows it.
QString PixcliFailureText(const TCaptureFailure& failure, TFailureShown shown);
