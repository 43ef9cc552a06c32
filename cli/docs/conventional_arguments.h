#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The answers Linux users and their scripts expect of any program, given when
// the one and only argument is "--help" or "-h" (the help page of the option
// table) or "--version" ("Pixcli" and the version). They go to
// standard output, and the program exits with 0. Any other command line, these
// words beside other arguments included, is read as Pixcli's options, which
// ignore them.
std::optional<QString> ConventionalAnswer(const QStringList& arguments);
