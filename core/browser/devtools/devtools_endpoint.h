#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The DevTools endpoint of a browser that runs elsewhere, as the user names
// it: the browser's own WebSocket address (ws://HOST:PORT/devtools/browser/...)
// or its HTTP address (http://HOST:PORT), where /json/version tells the
// WebSocket path. Only these two schemes, with a host and a port, are taken:
// the text is outside input and decides where we connect.
class DevToolsEndpoint {
public:
    // The endpoint the text names, or nothing when it is not one.
    static std::optional<DevToolsEndpoint> Parse(const QString& text);

    bool NeedsDiscovery() const { return url_.scheme() == QLatin1String("http"); }
    // The address to ask for the browser's WebSocket path (NeedsDiscovery).
    QUrl VersionUrl() const;
    // The WebSocket address to open: the endpoint itself for ws://; for
    // http://, the path and query /json/version gave, on the endpoint's own
    // host and port (the browser names itself as it sees itself, which
    // behind a tunnel or a container's port mapping is not where we reach
    // it; and the reply must not send us to another machine). Nothing when
    // the reply names no ws:// address.
    std::optional<QUrl> SocketUrl(const QByteArray& versionReply = {}) const;

    // Scheme, host and port: enough to tell the user which engine is meant,
    // without a path or query that may carry an access token.
    QString Display() const;

    bool operator==(const DevToolsEndpoint&) const = default;

private:
    explicit DevToolsEndpoint(QUrl url) : url_(std::move(url)) {}

    QUrl url_;
};
