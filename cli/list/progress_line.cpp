/*
 * Keeps one progress line at the bottom of a terminal. Show and WriteLine share shown_, the text
 * now on that line: WriteLine clears it, writes its own line and puts the progress back below.
 */
#include "list/progress_line.h"

#include <cstdio>
#include <unistd.h>

#include "terminal_line.h"

namespace {

// Back to the start of the line and clear it.
const char kClearLine[] = "\r\033[K";

}  // namespace

TProgressLine::TProgressLine() : terminal_(::isatty(STDERR_FILENO) == 1)
{
}

void TProgressLine::Put(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

void TProgressLine::WriteLine(const QString& text)
{
    if (!terminal_) {
        WriteErrorLine(text);
        return;
    }
    Put(kClearLine + ErrorLine(text) + shown_);
}

void TProgressLine::Show(int done, int failed, int running, int total)
{
    if (!terminal_)
        return;
    // A negative total means it is not known yet: "3 pages" rather than "3 of 10 pages".
    const QString pages = total >= 0 ? QStringLiteral("%1 of %2 pages").arg(done).arg(total)
                                     : QStringLiteral("%1 pages").arg(done);
    const QString line = QStringLiteral("Pixcli: %1 done, %2 failed, %3 running").arg(pages).arg(failed).arg(running);
    if (line == shown_)
        return;
    shown_ = line;
    Put(kClearLine + shown_);
}

void TProgressLine::Close()
{
    if (terminal_ && !shown_.isEmpty())
        Put(QStringLiteral("\n"));
    // Emptied so that a second Close adds no line feed and a later WriteLine brings no old
    // progress back.
    shown_.clear();
}
