/*
 * Runs a program to its end or its deadline and collects its exit state and output, blocking the
 * caller meanwhile. A test can also be run this way, by starting this same executable with a
 * filter for it.
 */
#include "support/program_runner.h"

#include <QCoreApplication>
#include <QProcess>

ProgramResult RunProgram(const QString& program, const QStringList& arguments, int deadlineMs,
                         const QProcessEnvironment& environment, const QString& workingFolder)
{
    ProgramResult result;
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        result.errors = "cannot start " + program.toUtf8() + ": " + process.errorString().toUtf8();
        return result;
    }
    // A program that reads its input sees the end at once instead of waiting until the deadline.
    process.closeWriteChannel();
    if (!process.waitForFinished(deadlineMs)) {
        process.kill();
        // Reaps the killed process, so that the output it had written can still be collected.
        process.waitForFinished(5000);
        result.output = process.readAllStandardOutput();
        result.errors = process.readAllStandardError() + '\n' + program.toUtf8() + " did not finish within "
                        + QByteArray::number(deadlineMs) + " ms";
        return result;
    }
    result.finished = process.exitStatus() == QProcess::NormalExit;
    // After a crash the exit code means nothing, so it is reported as -1.
    result.exitCode = result.finished ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}

ProgramResult RunTestInChild(const QString& testName, const QProcessEnvironment& environment, int deadlineMs,
                             const QString& workingFolder)
{
    // Without the second switch a DISABLED_ test would be skipped even when the filter names it.
    return RunProgram(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=") + testName, QStringLiteral("--gtest_also_run_disabled_tests")},
                      deadlineMs, environment, workingFolder);
}
