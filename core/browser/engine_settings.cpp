/*
 * Checks the user's proxy, user agent and language texts and turns the settings into what the
 * engine is given. Each check returns a message for the user, or an empty string for a usable
 * text, and an empty text passes. Checked blanks the texts that fail, and EngineLaunchFlags goes
 * through it, so a bad proxy costs the setting and not the launch.
 */
#include "browser/engine_settings.h"

#include <QRegularExpression>

namespace {

// A host name, an IPv4 address or a bracketed IPv6 address; a port of 1 to
// 65535. Nothing else can reach the engine's command line: no blank, no
// second flag, no path, no credentials.
const QRegularExpression& ProxyPattern()
{
    // A host name begins and ends with a letter or digit and has at most 253 characters (1 + 251 +
    // 1). The third group is the port, which ProxyProblem reads by that number.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(http|https|socks4|socks5)://([A-Za-z0-9](?:[A-Za-z0-9.-]{0,251}[A-Za-z0-9])?|\[[0-9A-Fa-f:.]{2,45}\]):([0-9]{1,5})$)"));
    return pattern;
}

const QRegularExpression& LanguageTagPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[A-Za-z]{1,8}(-[A-Za-z0-9]{1,8})*$)"));
    return pattern;
}

constexpr qsizetype kMaxUserAgent = 512;
constexpr qsizetype kMaxLanguages = 16;

}  // namespace

QString ProxyProblem(const QString& proxy)
{
    if (proxy.isEmpty())
        return {};
    const QRegularExpressionMatch match = ProxyPattern().match(proxy);
    // The pattern admits five digits, so a port of 99999 matches and is refused by the range check
    // below; a text that does not match gives 0 and fails there too.
    const int port = match.hasMatch() ? match.captured(3).toInt() : 0;
    if (port < 1 || port > 65535)
        return QStringLiteral("The proxy must be given as scheme://host:port, with the scheme http, https, socks4 "
                              "or socks5 and a port from 1 to 65535 (for instance http://proxy.example.com:3128)");
    return {};
}

QString UserAgentProblem(const QString& userAgent)
{
    if (userAgent.size() > kMaxUserAgent)
        return QStringLiteral("The user agent is longer than %1 characters").arg(kMaxUserAgent);
    for (const QChar c : userAgent) {
        // The range runs from the blank to the tilde: a line break (0x0A) fails, and so does an
        // umlaut.
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return QStringLiteral("The user agent may hold only printable ASCII characters");
    }
    return {};
}

QString LanguagesProblem(const QString& languages)
{
    if (languages.trimmed().isEmpty())
        return {};
    // Empty parts are kept here, so "en,,de" or a trailing comma gives an empty tag, which the
    // pattern refuses.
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

TEngineSettings Checked(TEngineSettings settings)
{
    if (!ProxyProblem(settings.Proxy).isEmpty())
        settings.Proxy.clear();
    if (!UserAgentProblem(settings.UserAgent).isEmpty())
        settings.UserAgent.clear();
    if (!LanguagesProblem(settings.Languages).isEmpty())
        settings.Languages.clear();
    return settings;
}

QStringList EngineLaunchFlags(const TEngineSettings& settings)
{
    const TEngineSettings checked = Checked(settings);
    QStringList flags;
    if (!checked.Proxy.isEmpty())
        flags << QStringLiteral("--proxy-server=") + checked.Proxy;
    if (!checked.Images)
        flags << QStringLiteral("--blink-settings=imagesEnabled=false");
    return flags;
}

QString AcceptLanguageList(const QString& languages)
{
    QStringList tags;
    // No tag is checked here, only tidied: "de-CH, en" becomes "de-CH,en", and a text of blanks
    // and commas becomes empty.
    for (const QString& tag : languages.split(',', Qt::SkipEmptyParts)) {
        if (!tag.trimmed().isEmpty())
            tags << tag.trimmed();
    }
    return tags.join(',');
}
