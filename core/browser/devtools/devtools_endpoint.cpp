/*
 * Turns the user's text into a checked URL and derives from it the addresses to query, to open and
 * to show. Parse is the way in, as the constructor is private, so the other methods rely on its
 * checks.
 */
#include "browser/devtools/devtools_endpoint.h"

#include <QJsonDocument>
#include <QJsonObject>

std::optional<DevToolsEndpoint> DevToolsEndpoint::Parse(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("ws") && scheme != QLatin1String("http")))
        return std::nullopt;
    // port() is -1 when the text names none, so this refuses a missing port as well as 0.
    if (url.host().isEmpty() || url.port() < 1 || !url.userInfo().isEmpty() || url.hasFragment())
        return std::nullopt;
    return DevToolsEndpoint(url);
}

QUrl DevToolsEndpoint::VersionUrl() const
{
    QUrl version = url_;
    QString path = version.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    version.setPath(path + QStringLiteral("json/version"));
    return version;
}

std::optional<QUrl> DevToolsEndpoint::SocketUrl(const QByteArray& versionReply) const
{
    if (!NeedsDiscovery())
        return url_;
    const QJsonObject version = QJsonDocument::fromJson(versionReply).object();
    // A reply that is not a JSON object leaves this URL empty, which is invalid and so gives
    // nothing.
    const QUrl named(version.value(QStringLiteral("webSocketDebuggerUrl")).toString(), QUrl::StrictMode);
    if (!named.isValid() || named.scheme() != QLatin1String("ws"))
        return std::nullopt;
    QUrl socket = url_;
    socket.setScheme(QStringLiteral("ws"));
    socket.setPath(named.path());
    // The endpoint's own query is kept unless the reply's address brings one.
    socket.setQuery(named.hasQuery() ? named.query() : url_.query());
    return socket;
}

QString DevToolsEndpoint::Display() const
{
    return url_.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}
