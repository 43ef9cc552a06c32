/*
 * Judges the user agent and language texts of a request and turns the languages into one list. A
 * problem function returns a message for the user or an empty string, and the usable functions are
 * built on that verdict, so the message and the filtering cannot disagree. Nothing but the
 * compiled pattern is kept between calls.
 */
#include "browser/prepare/page_settings.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QRegularExpression& LanguageTagPattern()
{
    // Compiled once, on first use. Subtags are joined by a hyphen only: de-CH passes, de_CH does
    // not.
    static const QRegularExpression pattern(QStringLiteral(R"(^[A-Za-z]{1,8}(-[A-Za-z0-9]{1,8})*$)"));
    return pattern;
}

constexpr qsizetype kMaxUserAgent = 512;
constexpr qsizetype kMaxLanguages = 16;

}  // namespace

QString UserAgentProblem(const QString& userAgent)
{
    if (userAgent.size() > kMaxUserAgent)
        return QStringLiteral("The user agent is longer than %1 characters").arg(kMaxUserAgent);
    for (const QChar c : userAgent) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return QStringLiteral("The user agent may hold only printable ASCII characters");
    }
    return {};
}

QString LanguagesProblem(const QString& languages)
{
    // Blank text as a whole is no problem, but a blank entry is: "en,,de" splits into three tags
    // and the empty middle one fails the pattern.
    if (languages.trimmed().isEmpty())
        return {};
    const QStringList tags = languages.split(',');
    if (tags.size() > kMaxLanguages)
        return QStringLiteral("At most %1 languages can be given").arg(kMaxLanguages);
    for (const QString& tag : tags) {
        if (!LanguageTagPattern().match(tag.trimmed()).hasMatch())
            return QStringLiteral("\"%1\" is not a language tag (such as en, de-CH or pt-BR); separate the "
                                  "languages with commas")
                .arg(tag.trimmed());
    }
    return {};
}

QString UsableUserAgent(const QString& userAgent)
{
    return UserAgentProblem(userAgent).isEmpty() ? userAgent : QString();
}

QString UsableLanguages(const QString& languages)
{
    return LanguagesProblem(languages).isEmpty() ? languages : QString();
}

QString AcceptLanguageList(const QString& languages)
{
    QStringList tags;
    for (const QString& tag : languages.split(',', Qt::SkipEmptyParts)) {
        if (!tag.trimmed().isEmpty())
            tags << tag.trimmed();
    }
    return tags.join(',');
}
