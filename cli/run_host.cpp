/*
 * Passes a run's messages to free functions and its end to Qt's event loop.
 */
#include "run_host.h"

#include <QCoreApplication>

#include "message_box.h"
#include "terminal_line.h"

void TProcessRunHost::ShowMessage(MessageKind kind, const QString& text)
{
    ::ShowMessage(kind, text);
}

void TProcessRunHost::WriteErrorLine(const QString& text)
{
    ::WriteErrorLine(text);
}

void TProcessRunHost::RunEnded(int exitCode)
{
    // Without effect before the loop runs, so RunToEnd checks Ended() first.
    QCoreApplication::exit(exitCode);
}
