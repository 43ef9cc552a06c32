#include "base/shown_text.h"

#include <QRegularExpression>

QString QuoteCut(const QString& text)
{
    if (text.size() <= kLongestQuote)
        return text;
    // A surrogate pair is never cut in two.
    const int cut = text.at(kLongestQuote - 1).isHighSurrogate() ? kLongestQuote - 1 : kLongestQuote;
    return text.left(cut) + QStringLiteral("…");
}

QString WithoutCredentials(const QString& text)
{
    // A scheme, "//", then user information up to the "@" before the host.
    static const QRegularExpression userInfo(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*://)[^\s/?#@"'<>\\]*@)"));
    if (!text.contains(u'@'))
        return text;
    QString shown = text;
    return shown.replace(userInfo, QStringLiteral("\\1"));
}
