#pragma once

#include <QString>

#include <exception>

// What both programs show when memory runs out in a handler.
QString OutOfMemoryText();

// The text an error that left a handler carries to the user: a CaptureError's
// own text, OutOfMemoryText for a failed allocation, otherwise the exception's
// own description.
QString ExceptionText(const std::exception& error);

// The box of a failed size check, in both programs.
QString SizeCheckBoxText();
