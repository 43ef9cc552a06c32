#pragma once

#include "base/capture_error.h"

// A request to stop the program, made where nothing else may be done (in a
// signal handler). Long steps that run without returning to the event loop
// look at it before a point of no return, such as a new file replacing an
// old one, so that a program being stopped never leaves a new file behind.
void RequestStop() noexcept;  // async-signal-safe
bool StopRequested() noexcept;

// Raised by a step that saw the request and gave up; it passes every
// failure handling on its way out (also the silence of "/s").
class StoppedError : public CaptureError {
public:
    StoppedError() : CaptureError(QStringLiteral("Stopped on request")) {}
};

// Raises StoppedError when a stop was requested.
void ThrowIfStopRequested();
