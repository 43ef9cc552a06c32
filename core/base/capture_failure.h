#pragma once

#include <QString>

// Why a capture, or one of its steps, failed. The core tells the kind and
// its text; each program decides in a table of its own how a kind is shown
// (a box, a message image, a line, nothing) and what becomes of the run.
enum class TFailureKind {
    Start,                 // the navigation could not be started
    Navigation,            // the page or one of its frames failed to load (Url, StatusCode)
    TimeLimit,             // the program's time limit ran out
    EngineLost,            // the engine ended or stopped answering while the page loaded
    NoDocument,            // the page completed without a document to draw
    Capture,               // the document could not be read, or the picture not made
    SizeCheck,             // the picture is smaller than the program accepts
    UnsupportedExtension,  // a file name's extension names no picture format
    Write,                 // a picture could not be written to its file
    Output,                // another step of the output stage failed
    Stopped,               // a step was given up because a stop was requested
    Request,               // the request cannot be used as given (a selector the engine cannot read)
};

struct TCaptureFailure {
    TFailureKind Kind = TFailureKind::Capture;
    QString Text;
    // Navigation: the address that failed and its status code.
    QString Url;
    int StatusCode = 0;

    bool operator==(const TCaptureFailure&) const = default;
};
