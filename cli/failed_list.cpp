/*
 * Collects list lines and writes them to a file, each with the command line's own options
 * appended, so that the new list carries its settings with it. FoldedDefaults prepares that tail
 * once, Add stores a line together with it, and Write saves the collected lines or, when there are
 * none, removes the file.
 */
#include "failed_list.h"

#include <QFile>
#include <QSaveFile>

#include "argument_splitter.h"
#include "option_table.h"

// An argument without "=" is turned down before the table is searched, so flags stay among the
// folded defaults.
bool IsRunOption(const QString& argument)
{
    const qsizetype equals = argument.indexOf(u'=');
    if (equals < 0)
        return false;
    const QStringView name = QStringView(argument).left(equals);
    // "/cdp" is read from every line but used from the command line alone.
    if (name.compare(u"/cdp", Qt::CaseInsensitive) == 0)
        return true;
    for (const OptionRow& row : PixcliOptionTable())
        if (row.scope == OptionScope::Run && name.compare(QString(row.name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::optional<QString> FoldedDefaults(const QStringList& arguments, QString& failing)
{
    QStringList defaults;
    for (const QString& argument : arguments) {
        if (IsRunOption(argument))
            continue;
        // Each argument is tried alone so that failing can name the one that cannot be written. A
        // nullopt result means failure, an empty string that there is nothing to fold.
        if (!JoinArguments({argument})) {
            failing = argument;
            return std::nullopt;
        }
        defaults << argument;
    }
    if (defaults.isEmpty())
        return QString();
    // The leading blank parts the tail from the line it is appended to.
    return u' ' + *JoinArguments(defaults);
}

TFailedList::TFailedList(QString path, QString foldedDefaults)
    : path_(std::move(path)), foldedDefaults_(std::move(foldedDefaults))
{
}

bool TFailedList::Clear(QString& error)
{
    QFile file(path_);
    // remove() fails for a file that is not there, so absence is tested first and counts as
    // success.
    if (!file.exists() || file.remove())
        return true;
    error = QStringLiteral("Cannot remove the old failed list \"%1\": %2").arg(path_, file.errorString());
    return false;
}

void TFailedList::Add(int lineNumber, const QString& line)
{
    // A quote left open at the line's end would take the defaults into the
    // line's last argument: it is closed first, which changes no argument.
    const QString closed = line.count(u'"') % 2 != 0 ? line + u'"' : line;
    lines_.emplace(lineNumber, closed + foldedDefaults_);
}

bool TFailedList::Write(QString& error)
{
    if (lines_.empty())
        return Clear(error);
    QByteArray text;
    for (const auto& [number, line] : lines_)
        text += line.toLocal8Bit() + '\n';
    // QSaveFile replaces the target only in commit(), so a failed write leaves an older list as it
    // was.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        error = QStringLiteral("Cannot write the failed list \"%1\": %2").arg(path_, file.errorString());
        return false;
    }
    return true;
}
