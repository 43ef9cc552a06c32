/*
 * Reads a list run's options into one ListOptions. The first option that is unusable ends the
 * reading with its message, and without a list none of the others is looked at.
 */
#include "list_options.h"

#include <QThread>

#include <algorithm>

#include "command_line_reader.h"
#include "failed_list.h"
#include "frontend/number_text.h"

std::optional<std::variant<ListOptions, ListOptionsFailed>> ReadListOptions(const QStringList& arguments)
{
    const QString list = OptionValue(arguments, QStringLiteral("/l"));
    if (list.isEmpty())
        return std::nullopt;
    ListOptions options;
    options.list = list;
    // Kept within the limit: 128 cores give 64 pages at once, unless "/j" says otherwise.
    options.pagesAtOnce = std::clamp(QThread::idealThreadCount(), 1, kMostPagesAtOnce);
    const QString jobs = OptionValue(arguments, QStringLiteral("/j"));
    if (!jobs.isEmpty()) {
        const std::optional<std::int32_t> number = ParseWholeNumber(jobs);
        // A number out of range is refused, not clamped as the core count is: both "0" and "65"
        // fail.
        if (!number || *number < 1 || *number > kMostPagesAtOnce)
            return ListOptionsFailed{QStringLiteral("Pages at once \"/j\" must be a whole number from 1 to %1!")
                                         .arg(kMostPagesAtOnce)};
        options.pagesAtOnce = *number;
    }
    if (const QString shard = OptionValue(arguments, QStringLiteral("/shard")); !shard.isEmpty()) {
        // The shard stays unset when the option is absent or empty, so an unset one here can only
        // mean text that did not parse.
        options.shard = ParseListShard(shard);
        if (!options.shard)
            return ListOptionsFailed{
                QStringLiteral("Share \"/shard\" must be K/N, two whole numbers with K from 1 to N!")};
    }
    options.reportFile = OptionValue(arguments, QStringLiteral("/report"));
    options.failedFile = OptionValue(arguments, QStringLiteral("/failed"));
    // The defaults are folded only for a failed list, so a quote in one of them does not stop a
    // run without "/failed".
    if (!options.failedFile.isEmpty()) {
        QString failing;
        const std::optional<QString> defaults = FoldedDefaults(arguments, failing);
        if (!defaults)
            return ListOptionsFailed{QStringLiteral("The option \"%1\" cannot stand in a line of the failed list "
                                                    "\"/failed\": it holds a double quote or a line break!")
                                         .arg(failing)};
        options.foldedDefaults = *defaults;
    }
    return options;
}
