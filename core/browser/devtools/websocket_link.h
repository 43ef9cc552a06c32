#pragma once

#include "browser/devtools/devtools_endpoint.h"
#include "browser/devtools/remote_link.h"
#include "browser/devtools/websocket_frames.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;
class QTcpSocket;

// The network plugin's WebSocket client of a remote engine: what it does is
// said at WebSocketTransport (websocket_transport.h), its face in the core.
class WebSocketLink final : public QObject, public RemoteLink {
public:
    WebSocketLink(const DevToolsEndpoint& endpoint, RemoteLinkEvents& events, int openDeadlineMs, bool reconnection);
    ~WebSocketLink() override;

    void Send(const QByteArray& message) override;
    void Close() override;
    bool IsOpen() const override { return !closed_; }
    void GiveUpUnanswered() override;

    QString Failure() const override { return failure_; }
    bool StoppedAnswering() const override { return stoppedAnswering_; }
    void SetSilenceLimit(int milliseconds) override { silenceLimitMs_ = milliseconds; }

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

    RemoteLinkEvents& events_;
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
    websocket::FrameReader reader_{remote_link::kLongestMessage};
    QList<QByteArray> waiting_;
    QTimer openDeadline_;
    QTimer lifeCheck_;
    QElapsedTimer sinceHeard_;
    int silenceLimitMs_ = remote_link::kSilenceLimitMs;
    bool reconnection_ = false;
    bool upgraded_ = false;
    bool connected_ = false;
    bool closed_ = false;
    bool stallReported_ = false;
    bool stoppedAnswering_ = false;
    QString failure_;
};
