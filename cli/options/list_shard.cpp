/*
 * Reads a share such as "2/3" from text, accepting plain digits alone, so signs, blanks and
 * further slashes give nothing.
 */
#include "options/list_shard.h"

#include <QStringList>

namespace {

std::optional<int> PositiveNumber(const QString& text)
{
    // At most nine digits, so the largest number, 999999999, fits an int and toInt cannot
    // overflow.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int number = text.toInt();
    if (number < 1)
        return std::nullopt;
    return number;
}

}  // namespace

std::optional<ListShard> ParseListShard(const QString& text)
{
    const QStringList parts = text.split(u'/');
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<int> share = PositiveNumber(parts[0]);
    const std::optional<int> count = PositiveNumber(parts[1]);
    if (!share || !count || *share > *count)
        return std::nullopt;
    return ListShard{*share, *count};
}
