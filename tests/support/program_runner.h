#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What a program the tests ran left behind.
struct ProgramResult {
    bool finished = false;  // it ended by itself, normally, within its deadline
    int exitCode = -1;  // -1 unless it finished
    QByteArray output;  // standard output
    QByteArray errors;  // standard error, or why it did not finish
};

// Runs a program (no shell) with nothing on its standard input; a program
// that overruns its deadline is killed. The event loop of the tests does not
// turn meanwhile: for programs that need nothing of this process.
ProgramResult RunProgram(const QString& program, const QStringList& arguments, int deadlineMs = 60000,
                         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                         const QString& workingFolder = QString());

// Runs one (usually DISABLED_) test of this test program in a process of its
// own, for what must happen in another process or environment.
ProgramResult RunTestInChild(const QString& testName, const QProcessEnvironment& environment, int deadlineMs = 60000,
                             const QString& workingFolder = QString());
