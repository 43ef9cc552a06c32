#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Splits one line into arguments as Pixcli's own command line is split:
// blanks and control characters separate arguments; a double quote opens or
// closes a stretch in which they belong to the argument, and the quote
// characters themselves are dropped, also in the middle of an argument.
QStringList SplitArguments(QStringView line);

// The arguments as one line that SplitArguments splits into them again:
// an argument with a blank or a control character, and an empty one, is
// written in double quotes. Nothing when one cannot be written so: a
// double quote, a line feed or a carriage return never reaches an argument
// through a line.
std::optional<QString> JoinArguments(const QStringList& arguments);
