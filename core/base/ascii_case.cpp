/*
 * Compares and lowers text one UTF-16 unit at a time, so a text's length never changes.
 */
#include "base/ascii_case.h"

namespace {

char16_t AsciiLowerChar(char16_t c)
{
    // 'K' is 75: 75 - 65 + 97 gives 107, 'k'.
    return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

}  // namespace

bool SameAsciiText(QStringView a, QStringView b)
{
    // Lowering keeps the length, so different lengths already settle it.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiLowerChar(a[i].unicode()) != AsciiLowerChar(b[i].unicode()))
            return false;
    return true;
}

QString AsciiLower(QStringView text)
{
    QString lower(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        lower[i] = QChar(AsciiLowerChar(text[i].unicode()));
    return lower;
}
