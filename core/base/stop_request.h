#pragma once

#include "base/capture_error.h"

// A request to stop the program, made where nothing else may be done (in a
// signal handler). Long steps that run without returning to the event loop
// look at it before a point of no return, such as a new file replacing an
// old one, so that a program being stopped never leaves a new file behind.
void RequestStop() noexcept;  // async-signal-safe
// A request made and not held back by a StopDeferral.
bool StopRequested() noexcept;

// Holds a stop request back while it lives, for work whose results must be
// all there or not at all (the files of one output stage): a request made
// meanwhile takes effect when the last deferral ends.
class StopDeferral {
public:
    StopDeferral() noexcept;
    ~StopDeferral();
    StopDeferral(const StopDeferral&) = delete;
    StopDeferral& operator=(const StopDeferral&) = delete;
};

// Raised by a step that saw the request and gave up; it passes every
// failure handling on its way out (also the silence of "/s").
// What a step given up for a stop request says.
inline QString StoppedText()
{
    return QStringLiteral("Stopped on request");
}

class StoppedError : public CaptureError {
public:
    StoppedError() : CaptureError(StoppedText()) {}
};

// Raises StoppedError when a stop was requested.
void ThrowIfStopRequested();
