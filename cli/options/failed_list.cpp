#include "options/failed_list.h"

#include <QFile>

#include <sys/stat.h>

#include "options/argument_splitter.h"
#include "base/output_file.h"
#include "options/option_table.h"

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
        if (!JoinArguments({argument})) {
            failing = argument;
            return std::nullopt;
        }
        defaults << argument;
    }
    if (defaults.isEmpty())
        return QString();
    return u' ' + *JoinArguments(defaults);
}

TFailedList::TFailedList(QString path, QString foldedDefaults)
    : path_(std::move(path)),
      foldedDefaults_(std::move(foldedDefaults))
{
}

Result<void> TFailedList::Clear()
{
    // Only a plain file of that name is an old failed list: a link, a device
    // or a FIFO stays.
    struct stat status {};
    if (::lstat(QFile::encodeName(path_).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    QFile file(path_);
    if (file.remove())
        return {};
    return Result<void>::Failed(
        QStringLiteral("Cannot remove the old failed list \"%1\": %2").arg(path_, file.errorString()));
}

void TFailedList::Add(int lineNumber, const QString& line)
{
    // A quote left open at the line's end would take the defaults into the
    // line's last argument: it is closed first, which changes no argument.
    const QString closed = line.count(u'"') % 2 != 0 ? line + u'"' : line;
    lines_.emplace(lineNumber, closed + foldedDefaults_);
}

Result<void> TFailedList::Write()
{
    if (lines_.empty())
        return Clear();
    QByteArray text;
    for (const auto& [number, line] : lines_)
        text += line.toLocal8Bit() + '\n';
    // It holds the lines' headers, cookies and credentials: a new file is
    // the owner's alone.
    if (const Result<void> written = WriteOutputFile(path_, text, true); !written)
        return Result<void>::Failed(
            QStringLiteral("Cannot write the failed list \"%1\": %2").arg(path_, written.FailureText()));
    return {};
}
