#include "list_options.h"

#include <QThread>

#include <algorithm>

#include "command_line_reader.h"
#include "frontend/number_text.h"

std::optional<std::variant<ListOptions, ListOptionsFailed>> ReadListOptions(const QStringList& arguments)
{
    const QString list = OptionValue(arguments, QStringLiteral("/l"));
    if (list.isEmpty())
        return std::nullopt;
    ListOptions options{list, std::clamp(QThread::idealThreadCount(), 1, kMostPagesAtOnce)};
    const QString jobs = OptionValue(arguments, QStringLiteral("/j"));
    if (!jobs.isEmpty()) {
        const std::optional<std::int32_t> number = ParseWholeNumber(jobs);
        if (!number || *number < 1 || *number > kMostPagesAtOnce)
            return ListOptionsFailed{QStringLiteral("Pages at once \"/j\" must be a whole number from 1 to %1!")
                                         .arg(kMostPagesAtOnce)};
        options.pagesAtOnce = *number;
    }
    return options;
}
