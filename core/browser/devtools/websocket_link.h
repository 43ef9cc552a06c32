#pragma once

#include "browser/devtools/devtools_endpoint.h"
#include "browser/devtools/devtools_transport.h"
#include "browser/devtools/websocket_frames.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;
class QTcpSocket;

// A browser that runs elsewhere, spoken to over its DevTools WebSocket.
// Opening (finding the browser's WebSocket path for an http:// endpoint,
// connecting, the handshake) happens from the event loop; messages sent
// meanwhile wait and go out once the socket is open. It closes when the
// browser goes away, when opening fails or takes too long, when the browser
// stops answering (a machine gone from the network, or a frozen browser,
// closes no connection), or when it sends what the protocol does not allow:
// every case within a bounded time.
//
// What arrives is read a slice at a time, one slice per turn of the event
// loop, so that timers (a page's time limit) keep running while a large
// message comes in; a message larger than kLongestMessage is refused as soon
// as its length is known.
class WebSocketTransport final : public DevToolsTransport {
    Q_OBJECT
public:
    static constexpr int kOpenDeadlineMs = 15000;
    static constexpr int kSilenceLimitMs = 60000;
    // A ping unanswered this long makes the browser suspect (Stalled).
    static constexpr int kPongDeadlineMs = 10000;
    // The largest message the engine sends is a screenshot tile's base64
    // text (tens of megabytes); far more is not the engine's.
    static constexpr quint64 kLongestMessage = 256ull * 1024 * 1024;
    static constexpr qint64 kSliceBytes = 1024 * 1024;

    // openDeadlineMs: how long opening may take. A reconnection to a browser
    // that stopped answering gives it less time, and counts a browser that
    // does not answer in that time as still not answering.
    explicit WebSocketTransport(const DevToolsEndpoint& endpoint, QObject* parent = nullptr,
                                int openDeadlineMs = kOpenDeadlineMs, bool reconnection = false);
    ~WebSocketTransport() override;

    void Send(const QByteArray& message) override;
    void Close() override;
    bool IsOpen() const override { return !closed_; }
    void GiveUpUnanswered() override;

    // Why the transport closed by itself, or an empty text.
    QString Failure() const { return failure_; }
    // It closed because the browser stopped answering.
    bool StoppedAnswering() const { return stoppedAnswering_; }

    // How long the browser may say nothing before it counts as gone.
    void SetSilenceLimit(int milliseconds) { silenceLimitMs_ = milliseconds; }

    // "The browser at ENDPOINT stopped answering."
    static QString StoppedAnsweringText(const QString& endpoint);

private:
    void Discover();
    void OnVersionReply();
    void Connect(const QUrl& socketUrl);
    void SendHandshake();
    void ReadSlice();
    bool ReadHandshake();
    void Deliver(std::vector<websocket::Received> received);
    void OnConnected();
    void CheckLife();
    void Fail(const QString& why);
    void BreakProtocol(quint16 code, const QString& why);
    void Shut();
    void Write(const QByteArray& frame);

    DevToolsEndpoint endpoint_;
    QUrl socketUrl_;
    // Children of the transport: a close from inside their own signals
    // leaves them to the event loop, and they go with the transport at the
    // latest.
    QPointer<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> versionReply_;
    QPointer<QTcpSocket> socket_;
    QByteArray handshakeKey_;
    QByteArray handshakeReply_;
    websocket::FrameReader reader_{kLongestMessage};
    QList<QByteArray> waiting_;
    QTimer openDeadline_;
    QTimer lifeCheck_;
    QElapsedTimer sinceHeard_;
    int silenceLimitMs_ = kSilenceLimitMs;
    bool reconnection_ = false;
    bool upgraded_ = false;
    bool connected_ = false;
    bool closed_ = false;
    bool stallReported_ = false;
    bool stoppedAnswering_ = false;
    QString failure_;
};
