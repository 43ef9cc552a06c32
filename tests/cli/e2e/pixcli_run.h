#pragma once

#include <QImage>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/test_http_server.h"

#include <functional>
#include <ostream>

// Texts show as texts in failure messages of these tests.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// What one run of Pixcli left behind, apart from its files.
struct PixcliOutcome {
    bool ended = false;
    bool crashed = false;  // ended by a signal
    int exitCode = -1;
    QString out;
    QString err;
    qint64 elapsedMs = 0;
};

// What a run may do beyond starting the built Pixcli.
struct PixcliRunOptions {
    std::function<void()> inChild;  // runs in the child before Pixcli starts (async-signal-safe)
    std::function<void(qint64 pid)> tick;  // runs every few milliseconds while Pixcli runs
    bool profileMayRemain = false;  // a run that ends at once may leave it to the next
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

    using RunOptions = PixcliRunOptions;

    // Runs Pixcli with the arguments; fails the test when it does not end
    // within a generous deadline.
    PixcliOutcome Run(const QStringList& arguments);
    PixcliOutcome Run(const QStringList& arguments, const RunOptions& options);

    // A path in the test's own output folder.
    QString Out(const QString& name) const;
    // The files in the output folder, sorted.
    QStringList OutFiles() const;

    TestHttpServer server_;
    QTemporaryDir dir_;
    // The Pixcli to run (the one built here unless a test installs another)
    // and what starts it, when something must (a command and its arguments,
    // the program and Pixcli's arguments following).
    QString program_ = QStringLiteral(PIXCLI_PATH);
    QStringList launcher_;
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

// Serves a page of the given height, one gradient from top to bottom, that
// the engine draws in several tiles; returns its path.
QString ServeTallPage(TestHttpServer& server, int height);

// The resident memory of a process in bytes (0 once it has gone): a tall
// page's bitmap grows it as its tiles arrive.
qint64 ResidentBytes(qint64 pid);
