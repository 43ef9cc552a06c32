#pragma once

#include <QImage>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/test_http_server.h"

#include <ostream>

// Texts show as texts in failure messages of these tests.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

// What one run of Pixcli left behind, apart from its files.
struct PixcliOutcome {
    bool ended = false;
    int exitCode = -1;
    QString out;
    QString err;
    qint64 elapsedMs = 0;
};

// Runs the built Pixcli as a user runs it: a process of its own, no display
// (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM), in a fresh working folder,
// against pages served by the test on 127.0.0.1. The server lives on this
// process's event loop, so the loop keeps turning while Pixcli runs.
//
// After every run the test checks that Pixcli left no process behind (every
// process started with the run's marker in its environment has ended) and
// no profile folder of its browser.
class PixcliEndToEnd : public ::testing::Test {
protected:
    void SetUp() override;

    // Runs Pixcli with the arguments; fails the test when it does not end
    // within a generous deadline.
    PixcliOutcome Run(const QStringList& arguments);

    // A path in the test's own output folder.
    QString Out(const QString& name) const;
    // The files in the output folder, sorted.
    QStringList OutFiles() const;

    TestHttpServer server_;
    QTemporaryDir dir_;
    // The process groups of Pixcli's children seen during the last run.
    int childGroupsSeen_ = 0;
    QProcessEnvironment environment_;
};

// The environment of a user's unattended run: no display (no DISPLAY,
// WAYLAND_DISPLAY or QT_QPA_PLATFORM), English messages of the system.
QProcessEnvironment UnattendedEnvironment();

// The message image Pixcli paints for the text on the virtual screen of a
// machine without a display (1920 x 1080 at 96 dpi), as RGB888.
QImage ExpectedMessageImage(const QString& text, int backColor = 0xFFFFFF, int fontColor = 0x000000);
