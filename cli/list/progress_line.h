#pragma once

#include <QString>

// Lines on standard error during a list run. On a terminal one progress
// line stays at the bottom, written over as pages end; elsewhere (a log, a
// pipe) only the failure lines are written, so a log holds no progress.
class TProgressLine {
public:
    TProgressLine();

    // One line of Pixcli's (see WriteErrorLine), above the progress line.
    void WriteLine(const QString& text);
    void Show(int done, int failed, int running, int total);
    // The last progress stays on the terminal, ended by a line feed.
    void Close();

private:
    void Put(const QString& text);

    bool terminal_ = false;
    QString shown_;
};
