/*
 * Builds the stamp's Qt pattern from option words and a locale. StampFromWords joins the date and
 * time patterns in the order their words first appear. The date pattern is the locale's own, while
 * the time pattern is rebuilt from what FindTokens locates in the locale's short format: the
 * hour's width, the separator and the side of the AM/PM token.
 */
#include "options/stamp_format.h"

#include "base/ascii_case.h"

namespace {

// Where the tokens of a Qt time pattern stand, quoted text skipped.
struct TimePatternTokens {
    qsizetype hourStart = -1;
    qsizetype hourLength = 0;
    qsizetype minuteStart = -1;
    qsizetype noonStart = -1;  // the AM/PM token
};

TimePatternTokens FindTokens(const QString& pattern)
{
    TimePatternTokens tokens;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // A doubled quote flips the state twice and so leaves it unchanged.
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if ((c == u'h' || c == u'H') && tokens.hourStart < 0) {
            tokens.hourStart = i;
            // Takes the whole run of one letter, so "HH" has length 2. The index stops on the last
            // letter, and the loop's own step moves past it.
            while (i + 1 < pattern.size() && pattern[i + 1] == c)
                ++i;
            tokens.hourLength = i - tokens.hourStart + 1;
        } else if (c == u'm' && tokens.hourStart >= 0 && tokens.minuteStart < 0) {
            tokens.minuteStart = i;
        } else if ((c == u'a' || c == u'A') && tokens.noonStart < 0) {
            tokens.noonStart = i;
        }
    }
    return tokens;
}

}  // namespace

QString StampDatePattern(const QLocale& locale)
{
    return locale.dateFormat(QLocale::ShortFormat);
}

QString StampTimePattern(const QLocale& locale)
{
    const QString pattern = locale.timeFormat(QLocale::ShortFormat);
    const TimePatternTokens tokens = FindTokens(pattern);
    const bool twelveHour = tokens.noonStart >= 0;
    const bool leadingZero = tokens.hourLength >= 2;

    // The colon stays when no minutes follow an hour. For "HH.mm" the hour starts at 0 with length
    // 2 and the minutes at 3, so one character from index 2, ".", replaces it.
    QString separator = QStringLiteral(":");
    if (tokens.hourStart >= 0 && tokens.minuteStart > tokens.hourStart)
        separator = pattern.mid(tokens.hourStart + tokens.hourLength,
                                tokens.minuteStart - tokens.hourStart - tokens.hourLength);

    // "h" runs from 1 to 12 beside an AM/PM token, "H" always from 0 to 23;
    // "Ap" writes the region's own before/after-noon text unchanged in case.
    QString hour = twelveHour ? QStringLiteral("h") : QStringLiteral("H");
    if (leadingZero)
        hour += hour;
    const QString time = hour + separator + QStringLiteral("mm");
    if (!twelveHour)
        return time;
    return tokens.noonStart < tokens.hourStart ? QStringLiteral("Ap ") + time : time + QStringLiteral(" Ap");
}

StampChoice StampFromWords(const QString& words, const QLocale& locale)
{
    const QString lower = AsciiLower(words);
    const qsizetype date = lower.indexOf(u"date");
    const qsizetype time = lower.indexOf(u"time");

    // Without "date" or "time" the format stays empty, so "top" alone sets a position but gives no
    // stamp.
    StampChoice stamp;
    if (date >= 0 && time >= 0)
        stamp.format = date < time ? StampDatePattern(locale) + u' ' + StampTimePattern(locale)
                                   : StampTimePattern(locale) + u' ' + StampDatePattern(locale);
    else if (date >= 0)
        stamp.format = StampDatePattern(locale);
    else if (time >= 0)
        stamp.format = StampTimePattern(locale);

    if (lower.contains(u"middle"))
        stamp.position = 1;
    else if (lower.contains(u"top"))
        stamp.position = 2;
    return stamp;
}
