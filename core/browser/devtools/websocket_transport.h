#pragma once

#include "browser/devtools/devtools_endpoint.h"
#include "browser/devtools/devtools_transport.h"
#include "browser/devtools/remote_link.h"

#include <memory>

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
//
// The client itself is the network plugin's (remote_link.h), loaded by the
// first transport; a plugin that cannot be loaded closes the transport from
// the event loop with the reason as its failure.
class WebSocketTransport final : public DevToolsTransport, private RemoteLinkEvents {
    Q_OBJECT
public:
    static constexpr int kOpenDeadlineMs = remote_link::kOpenDeadlineMs;
    static constexpr int kSilenceLimitMs = remote_link::kSilenceLimitMs;
    static constexpr int kPongDeadlineMs = remote_link::kPongDeadlineMs;
    static constexpr quint64 kLongestMessage = remote_link::kLongestMessage;
    static constexpr qint64 kSliceBytes = remote_link::kSliceBytes;

    // openDeadlineMs: how long opening may take. A reconnection to a browser
    // that stopped answering gives it less time, and counts a browser that
    // does not answer in that time as still not answering.
    explicit WebSocketTransport(const DevToolsEndpoint& endpoint, QObject* parent = nullptr,
                                int openDeadlineMs = kOpenDeadlineMs, bool reconnection = false);
    ~WebSocketTransport() override;

    void Send(const QByteArray& message) override;
    void Close() override;
    bool IsOpen() const override { return link_ ? link_->IsOpen() : !loadClosed_; }
    void GiveUpUnanswered() override;

    // Why the transport closed by itself, or an empty text.
    QString Failure() const { return link_ ? link_->Failure() : loadFailure_; }
    // It closed because the browser stopped answering.
    bool StoppedAnswering() const { return link_ && link_->StoppedAnswering(); }

    // How long the browser may say nothing before it counts as gone.
    void SetSilenceLimit(int milliseconds)
    {
        if (link_)
            link_->SetSilenceLimit(milliseconds);
    }

    // "The browser at ENDPOINT stopped answering."
    static QString StoppedAnsweringText(const QString& endpoint) { return remote_link::StoppedAnsweringText(endpoint); }

private:
    void OnLinkMessage(const QByteArray& message) override { emit MessageReceived(message); }
    void OnLinkClosed() override { emit Closed(); }
    void OnLinkStalled() override { emit Stalled(); }

    std::unique_ptr<RemoteLink> link_;
    // Without the plugin: why, and whether the transport has closed.
    QString loadFailure_;
    bool loadClosed_ = false;
};
