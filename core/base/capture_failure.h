#pragma once

#include <QString>

#include <cstddef>
#include <iterator>

// Why a capture, or one of its steps, failed. The core tells the kind and
// its text; each program decides in a table of its own how a kind is shown
// (a box, a message image, a line, nothing) and what becomes of the run.
enum class TFailureKind {
    Start,  // the navigation could not be started
    Navigation,  // the page or one of its frames failed to load (Url, StatusCode)
    TimeLimit,  // the program's time limit ran out
    EngineLost,  // the engine ended or stopped answering while the page loaded
    NoDocument,  // the page completed without a document to draw
    Capture,  // the document could not be read, or the picture not made
    SizeCheck,  // the picture is smaller than the program accepts
    UnsupportedExtension,  // a file name's extension names no picture format
    Write,  // a picture could not be written to its file
    Output,  // another step of the output stage failed
    Stopped,  // a step was given up because a stop was requested
    Request,  // the request cannot be used as given (a selector the engine cannot read)
    // A new kind goes above: Request stays last, kFailureKindCount counts to it.
};

inline constexpr std::size_t kFailureKindCount = std::size_t(TFailureKind::Request) + 1;

// Whether a program's table of rows (each with its kind) has one row for
// every kind, in the order of the kinds, so that a kind indexes its row.
template <typename Table>
constexpr bool RowsFollowTheKinds(const Table& table)
{
    if (std::size(table) != kFailureKindCount)
        return false;
    for (std::size_t i = 0; i < std::size(table); ++i)
        if (std::size_t(table[i].kind) != i)
            return false;
    return true;
}

struct TCaptureFailure {
    TFailureKind Kind = TFailureKind::Capture;
    QString Text;
    // Navigation: the address that failed and its status code.
    QString Url;
    int StatusCode = 0;

    bool operator==(const TCaptureFailure&) const = default;
};
