#pragma once

#include <QString>

// Writes one line of Pixcli's to standard error, its name in front as Linux
// programs do, so that a script's or a cron job's log says whose line it is and
// why a run failed. Line breaks in the text become blanks: one failure, one
// line.
void WriteErrorLine(const QString& text);

// The line as WriteErrorLine writes it, with its line feed.
QString ErrorLine(const QString& text);
