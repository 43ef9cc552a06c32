#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <map>

#include "cli/e2e/pixcli_run.h"

// Writes a list of pages (one command line a line) as list.txt into folder;
// returns its path.
QString WriteListFile(const QString& folder, const QStringList& lines);

// The report lines of a list run by their line in the list; every line of
// standard output must be one, with every field, and no line reported twice.
std::map<int, QJsonObject> ListReports(const PixcliOutcome& run);
