#pragma once

#include "browser/devtools_endpoint.h"
#include "browser/devtools_transport.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;
class QWebSocket;

// A browser that runs elsewhere, spoken to over its DevTools WebSocket.
// Opening (finding the browser's WebSocket path for an http:// endpoint,
// connecting, the handshake) happens from the event loop; messages sent
// meanwhile wait and go out once the socket is open. It closes when the
// browser goes away, when opening fails or takes too long, or when the
// browser stays silent too long (a machine gone from the network closes no
// connection): every case within a bounded time.
class WebSocketTransport final : public DevToolsTransport {
    Q_OBJECT
public:
    static constexpr int kOpenDeadlineMs = 15000;
    static constexpr int kSilenceLimitMs = 60000;

    explicit WebSocketTransport(const DevToolsEndpoint& endpoint, QObject* parent = nullptr);
    ~WebSocketTransport() override;

    void Send(const QByteArray& message) override;
    void Close() override;
    bool IsOpen() const override { return !closed_; }

    // Why the transport closed by itself, or an empty text.
    QString Failure() const { return failure_; }

    // How long the browser may say nothing before it counts as gone.
    void SetSilenceLimit(int milliseconds) { silenceLimitMs_ = milliseconds; }

private:
    void Discover();
    void OnVersionReply();
    void Connect(const QUrl& socketUrl);
    void OnConnected();
    void CheckLife();
    void Fail(const QString& why);
    void Shut();

    DevToolsEndpoint endpoint_;
    // Children of the transport: a close from inside their own signals
    // leaves them to the event loop, and they go with the transport at the
    // latest.
    QPointer<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> versionReply_;
    QPointer<QWebSocket> socket_;
    QList<QByteArray> waiting_;
    QTimer openDeadline_;
    QTimer lifeCheck_;
    QElapsedTimer sinceHeard_;
    int silenceLimitMs_ = kSilenceLimitMs;
    bool connected_ = false;
    bool closed_ = false;
    QString failure_;
};
