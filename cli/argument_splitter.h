#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Splits one line into arguments as Pixcli's own command line is split:
// blanks and control characters separate arguments; a double quote opens or
// closes a stretch in which they belong to the argument, and the quote
// characters themselves are dropped, also in the middle of an argument.
QStringList SplitArguments(QStringView line);
