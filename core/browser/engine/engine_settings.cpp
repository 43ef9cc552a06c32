/*
 * Turns engine settings into launch flags, letting a proxy through only if it fits a pattern and a
 * port range. ProxyProblem makes that decision for the others: Checked empties a proxy it refuses,
 * and the flag builders start from Checked, so a bad proxy means no proxy flag, not an error.
 */
#include "browser/engine/engine_settings.h"

#include "browser/engine/chromium_process.h"

#include <QRegularExpression>

namespace {

// A host name, an IPv4 address or a bracketed IPv6 address; a port of 1 to
// 65535. Nothing else can reach the engine's command line: no blank, no
// second flag, no path, no credentials.
const QRegularExpression& ProxyPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(http|https|socks4|socks5)://([A-Za-z0-9](?:[A-Za-z0-9.-]{0,251}[A-Za-z0-9])?|\[[0-9A-Fa-f:.]{2,45}\]):([0-9]{1,5})$)"));
    return pattern;
}

}  // namespace

QString ProxyProblem(const QString& proxy)
{
    if (proxy.isEmpty())
        return {};
    const QRegularExpressionMatch match = ProxyPattern().match(proxy);
    // No match gives port 0, refused below like a real 0. The pattern allows five digits, so a
    // port of 70000 matches and only the range refuses it.
    const int port = match.hasMatch() ? match.captured(3).toInt() : 0;
    if (port < 1 || port > 65535)
        return QStringLiteral("The proxy must be given as scheme://host:port, with the scheme http, https, socks4 "
                              "or socks5 and a port from 1 to 65535 (for instance http://proxy.example.com:3128)");
    return {};
}

bool IsPageProxy(const QString& proxy)
{
    // ProxyProblem accepts an empty text as the engine's default, so it is ruled out here first.
    return !proxy.isEmpty() && ProxyProblem(proxy).isEmpty() && !proxy.startsWith(QLatin1String("socks4:"));
}

TEngineSettings Checked(TEngineSettings settings)
{
    if (!ProxyProblem(settings.Proxy).isEmpty())
        settings.Proxy.clear();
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

QStringList SoleEngineLaunchFlags(const TEngineSettings& settings)
{
    return EngineLaunchFlags(settings) << QString::fromLatin1(ChromiumProcess::kOurFramesFlag);
}
