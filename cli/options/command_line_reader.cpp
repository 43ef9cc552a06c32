/*
 * Turns the arguments into a job, a list run or the first failed check, by walking the option
 * table. ReadCommandLine reads the run's rows first to learn whether a list is wanted, then the
 * page rows through ReadPage; ReadListLine uses the same path for one line. Each reading starts
 * from a fresh OptionReading, so nothing carries over between lines. Values are looked up by name
 * at each row, so the order of the table, not of the arguments, decides which failure is reported.
 */
#include "options/command_line_reader.h"

#include <QDir>
#include <QThread>

#include <algorithm>
#include <cstdint>

#include "base/ascii_case.h"

namespace {

bool HasFlag(const QStringList& arguments, QStringView flag)
{
    for (const QString& argument : arguments)
        if (SameAsciiText(argument, flag))
            return true;
    return false;
}

// Every non-empty value of the arguments named name, in their order.
QStringList OptionValues(const QStringList& arguments, QStringView name)
{
    QStringList values;
    for (const QString& argument : arguments) {
        const qsizetype equals = argument.indexOf(u'=');
        if (equals >= 0 && equals + 1 < argument.size() && SameAsciiText(QStringView(argument).left(equals), name))
            values << argument.mid(equals + 1);
    }
    return values;
}

// The failure of a check with its message; a row without one lets the
// reading go on.
Result<void> FailedWith(const char* message)
{
    if (!message || !*message)
        return {};
    return Result<void>::Failed(QString::fromLatin1(message));
}

// Reads one row; nothing, or the failure of the check it failed.
Result<void> ReadRow(const OptionRow& row, OptionReading& reading)
{
    const QStringList& arguments = reading.arguments;
    const QString name(row.name);
    if (row.kind == OptionKind::Flag) {
        if (HasFlag(arguments, name))
            row.store(reading, QString());
        return {};
    }
    if (!row.onlyWith.isEmpty() && OptionValue(arguments, QString(row.onlyWith)).isEmpty())
        return {};
    for (QLatin1StringView other : row.onlyWithout)
        if (!other.isEmpty() && !OptionValue(arguments, QString(other)).isEmpty())
            return {};
    const QStringList values = row.kind == OptionKind::RepeatableValue ? OptionValues(arguments, name)
                                                                       : QStringList{OptionValue(arguments, name)};
    // A single value that is absent arrives as one empty string, a repeatable one as an empty
    // list, hence two tests. "/w= /w=5" counts as absent, because OptionValue stops at the first
    // "/w".
    if (values.isEmpty() || values.front().isEmpty())
        return FailedWith(row.whenAbsent);
    for (const QString& value : values)
        if (!row.store(reading, value))
            return FailedWith(row.whenUnreadable);
    return {};
}

// The fields that follow from the others.
void CompleteJob(TCaptureJob& job)
{
    job.SaveAsImage = true;
    // Summed in 64 bits: two large sizes must not wrap around to 0.
    job.ImageOption = std::int64_t{job.ImageWidth} + job.ImageHeight != 0 ? TCaptureJob::TImageOption::Custom
                                                                          : TCaptureJob::TImageOption::FullPage;
    // "/p=25" gives 2, "/h=150" gives 1, and "/w=200" gives 0, as does no thumbnail size at all.
    job.FillWidth = job.ThumbPercent > 0 ? 2 : job.ThumbHeight > 0 ? 1 : 0;
    job.DoCropFull = job.CropFull > 0;
    job.DoCropThumb = job.CropThumb > 0;
}

std::variant<FailedCheck, ReadJob> ReadPage(const QStringList& arguments, const QLocale& locale,
                                            const QString& imageFolder)
{
    OptionReading reading{arguments, locale, imageFolder, TCaptureJob{}, std::nullopt, QString(), ListOptions{}};
    if (const Result<void> read = ReadOptions(PixcliOptionTable(), OptionScope::Page, reading); !read)
        return FailedCheck{read.FailureText()};
    return ReadJob{reading.job, reading.folderToCreate, reading.remoteEngine};
}

}  // namespace

Result<void> ReadOptions(std::span<const OptionRow> rows, OptionScope scope, OptionReading& reading)
{
    for (const OptionRow& row : rows) {
        if (row.scope != scope)
            continue;
        if (Result<void> read = ReadRow(row, reading); !read)
            return read;
        // Runs even when the row's option was absent, so a check has to cope with fields that were
        // not set.
        if (row.then)
            if (Result<void> checked = row.then(reading); !checked)
                return checked;
    }
    CompleteJob(reading.job);
    return {};
}

CommandLineReading ReadCommandLine(const QStringList& arguments, const QLocale& locale, const QString& imageFolder)
{
    if (arguments.isEmpty())
        return ShowUsage{};

    OptionReading run{arguments, locale, imageFolder, TCaptureJob{}, std::nullopt, QString(), ListOptions{}};
    run.list.pagesAtOnce = std::clamp(QThread::idealThreadCount(), 1, kMostPagesAtOnce);
    const Result<void> runRead = ReadOptions(PixcliOptionTable(), OptionScope::Run, run);
    // Taken before the failure is looked at: the row of "/l" is the first of the run's rows, so a
    // later one that fails, such as "/j", still reports forList.
    const bool forList = !run.list.list.isEmpty();
    if (!runRead)
        return FailedCheck{runRead.FailureText(), forList};
    if (!forList) {
        auto page = ReadPage(arguments, locale, imageFolder);
        if (auto* read = std::get_if<ReadJob>(&page))
            return std::move(*read);
        return std::get<FailedCheck>(std::move(page));
    }

    // The command line's own options must pass the checks, whatever address
    // a line brings: every line would otherwise fail the same way.
    auto defaults = ReadPage(QStringList{QStringLiteral("/u=about:blank")} + arguments, locale, imageFolder);
    if (auto* failedDefault = std::get_if<FailedCheck>(&defaults)) {
        failedDefault->forList = true;
        return std::move(*failedDefault);
    }
    // The job from this trial reading is dropped; ReadListLine builds one for each line.
    return ReadList{run.list, std::get<ReadJob>(defaults).remoteEngine};
}

std::variant<FailedCheck, ReadJob> ReadListLine(const QStringList& arguments, const QLocale& locale,
                                                const QString& imageFolder)
{
    // The line's single values win because OptionValue takes the first match. Repeatable values of
    // both are gathered, and a flag on the command line cannot be switched off by a line.
    auto page = ReadPage(arguments, locale, imageFolder);
    if (auto* failed = std::get_if<FailedCheck>(&page))
        failed->forList = true;
    return page;
}

QString OptionValue(const QStringList& arguments, QStringView name)
{
    for (const QString& argument : arguments) {
        // The first equals sign ends the name, so a value may hold more of them: "/cookie=a=1"
        // gives "a=1".
        const qsizetype equals = argument.indexOf(u'=');
        if (equals >= 0 && SameAsciiText(QStringView(argument).left(equals), name))
            return argument.mid(equals + 1);
    }
    return {};
}

QString DerivedImageFile(const QString& address, const QString& imageFolder)
{
    QString name = address;
    // "a.b/c?d=1" becomes "a_b_c_d=1", then gets ".jpg". Two addresses that differ in replaced
    // characters alone share one file name.
    for (QChar& c : name)
        if (QStringView(u"/:.?&;,@!%*").contains(c))
            c = u'_';
    return imageFolder + u'/' + name + QStringLiteral(".jpg");
}

void CreateImageFolder(const ReadJob& reading)
{
    if (!reading.folderToCreate.isEmpty())
        QDir().mkpath(reading.folderToCreate);
}
