#pragma once

#include <gtest/gtest.h>

#include <QString>

// The tests' presenter of the application's error boundary: an error that
// leaves an event handler fails the test that is running instead of opening a
// box nobody answers.
inline void FailTheRunningTest(const QString& text)
{
    ADD_FAILURE() << "an error left an event handler: " << text.toStdString();
}
