#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

// The options of a list run's command line that are no page's defaults: they
// belong to the run as a whole and are given again when a list is re-run.
bool IsRunOption(const QString& argument);

// The command line's page defaults (every argument but the run's own
// options) as text to append to a line of a list, beginning with a blank,
// or empty when there are none. Nothing when an argument cannot stand in a
// line; failing names that argument.
std::optional<QString> FoldedDefaults(const QStringList& arguments, QString& failing);

// The lines of a list run that failed, written to a file of their own as
// lines of a list: each as it stood, with the command line's page defaults
// appended (a line's own options come first and win, as in the run), so
// that the file given as "/l" runs exactly those pages again. The file is
// replaced whole (a reader never sees half of it) and lists the lines in
// the order of the list. It exists only while some line has failed; nothing
// is removed before the run's end.
class TFailedList {
public:
    TFailedList(QString path, QString foldedDefaults);

    void Add(int lineNumber, const QString& line);
    bool Empty() const { return lines_.empty(); }
    // Writes the file as it stands now, or, when no line has failed,
    // removes a plain file of that name left by an earlier run; or fails
    // with the reason when it cannot.
    Result<void> Write();

private:
    Result<void> Clear();

    QString path_;
    QString foldedDefaults_;
    std::map<int, QString> lines_;
};
