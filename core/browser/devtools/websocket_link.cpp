// The network plugin (libpixremote.so): the one part of the programs built
// against Qt Network.
#include "browser/devtools/websocket_link.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTcpSocket>

namespace {

// /json/version is a few hundred bytes; a larger answer is not the browser's.
constexpr qint64 kLongestVersionReply = 64 * 1024;
// The handshake's answer is a status line and a few headers.
constexpr qsizetype kLongestHandshakeReply = 16 * 1024;
// Bytes from the engine restart the silence clock, so with a check at this interval a silence
// beyond the 10 s pong deadline is noticed between 10 and 15 s after the last bytes.
constexpr int kPingIntervalMs = 5000;

}  // namespace

WebSocketLink::WebSocketLink(const DevToolsEndpoint& endpoint, RemoteLinkEvents& events, int openDeadlineMs,
                             bool reconnection)
    : events_(events),
      endpoint_(endpoint),
      reconnection_(reconnection)
{
    // One deadline covers discovery, the TCP connection and the handshake together; OnConnected
    // stops it.
    openDeadline_.setSingleShot(true);
    openDeadline_.setInterval(openDeadlineMs);
    connect(&openDeadline_, &QTimer::timeout, this, [this, openDeadlineMs] {
        // The flag is set before Fail, because Fail tells the owner, who may ask StoppedAnswering
        // or delete the link from within that call.
        if (reconnection_) {
            stoppedAnswering_ = true;
            Fail(remote_link::StoppedAnsweringText(endpoint_.Display()));
            return;
        }
        Fail(QStringLiteral("The remote web engine at %1 did not answer within %2 s")
                 .arg(endpoint_.Display(), QString::number(openDeadlineMs / 1000)));
    });
    openDeadline_.start();
    lifeCheck_.setInterval(kPingIntervalMs);
    connect(&lifeCheck_, &QTimer::timeout, this, &WebSocketLink::CheckLife);

    // Opened from the event loop: a failure to open is reported as a close,
    // never inside the constructor.
    QTimer::singleShot(0, this, [this] {
        // The owner may have closed the link before the event loop came round to this.
        if (closed_)
            return;
        // Without discovery the endpoint must already hold a socket URL, as it is dereferenced
        // unchecked.
        if (endpoint_.NeedsDiscovery())
            Discover();
        else
            Connect(*endpoint_.SocketUrl());
    });
}

WebSocketLink::~WebSocketLink()
{
    // Shut and not Close: an owner that deletes the link gets no OnLinkClosed from the destructor.
    Shut();
}

void WebSocketLink::Discover()
{
    network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(endpoint_.VersionUrl());
    // A redirect is not followed, so the answer comes from the endpoint's own address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A reconnection's own deadline comes first, and says what it means.
    request.setTransferTimeout(openDeadline_.interval() + (reconnection_ ? 1000 : 0));
    versionReply_ = network_->get(request);
    connect(versionReply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > kLongestVersionReply)
            Fail(QStringLiteral("The remote web engine at %1 answered /json/version with far too much")
                     .arg(endpoint_.Display()));
    });
    connect(versionReply_, &QNetworkReply::finished, this, &WebSocketLink::OnVersionReply);
}

void WebSocketLink::OnVersionReply()
{
    QNetworkReply* const reply = versionReply_;
    if (!reply || closed_)
        return;
    // The reply is emitting its own signal here, so its deletion is left to the event loop. The
    // pointer is cleared at once so that a Fail below does not make Shut abort a reply that has
    // finished.
    reply->deleteLater();
    versionReply_ = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        Fail(QStringLiteral("The remote web engine at %1 cannot be reached: %2")
                 .arg(endpoint_.Display(), reply->errorString()));
        return;
    }
    const std::optional<QUrl> socketUrl = endpoint_.SocketUrl(reply->read(kLongestVersionReply));
    if (!socketUrl) {
        Fail(QStringLiteral("%1 names no DevTools WebSocket of a browser")
                 .arg(endpoint_.Display() + QStringLiteral("/json/version")));
        return;
    }
    Connect(*socketUrl);
}

void WebSocketLink::Connect(const QUrl& socketUrl)
{
    socketUrl_ = socketUrl;
    socket_ = new QTcpSocket(this);
    // Qt holds no more than a slice of what has arrived: the rest waits in
    // the system until it is read.
    socket_->setReadBufferSize(remote_link::kSliceBytes);
    connect(socket_.data(), &QTcpSocket::connected, this, &WebSocketLink::SendHandshake);
    connect(socket_.data(), &QTcpSocket::readyRead, this, &WebSocketLink::ReadSlice);
    // connected_ becomes true after the handshake, not with the TCP connection, so a server that
    // hangs up during the handshake is reported as unreachable.
    connect(socket_.data(), &QTcpSocket::disconnected, this, [this] {
        Fail(connected_ ? QStringLiteral("The remote web engine at %1 closed the connection").arg(endpoint_.Display())
                        : QStringLiteral("The remote web engine at %1 cannot be reached: %2")
                              .arg(endpoint_.Display(), socket_->errorString()));
    });
    connect(socket_.data(), &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // Before the handshake is done, the same error is reported here, with the socket's own
        // text.
        if (connected_ && error == QAbstractSocket::RemoteHostClosedError)
            return;  // disconnected follows
        Fail(connected_ ? QStringLiteral("The remote web engine at %1 closed the connection").arg(endpoint_.Display())
                        : QStringLiteral("The remote web engine at %1 cannot be reached: %2")
                              .arg(endpoint_.Display(), socket_->errorString()));
    });
    // A URL without a port means port 80, here and in the Host header.
    socket_->connectToHost(socketUrl.host(), quint16(socketUrl.port(80)));
}

void WebSocketLink::SendHandshake()
{
    if (closed_)
        return;
    // The handshake key is 16 random bytes, filled as four 32-bit numbers and sent as 24
    // characters of base64. It is kept so that ReadHandshake can check the server's answer against
    // it.
    QByteArray nonce(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(nonce.data()), 4);
    handshakeKey_ = nonce.toBase64();
    // The request target is the encoded path with its query; an empty path must be sent as "/".
    QByteArray target = socketUrl_.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (socketUrl_.hasQuery())
        target += '?' + socketUrl_.query(QUrl::FullyEncoded).toUtf8();
    const QByteArray host = socketUrl_.host(QUrl::FullyEncoded).toUtf8();
    // An IPv6 address has colons of its own and needs brackets to set the port apart: ::1 with
    // port 9222 becomes [::1]:9222.
    const QByteArray hostHeader = (host.contains(':') ? '[' + host + ']' : host) + ':'
                                  + QByteArray::number(socketUrl_.port(80));
    socket_->write("GET " + target + " HTTP/1.1\r\nHost: " + hostHeader
                   + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + handshakeKey_
                   + "\r\nSec-WebSocket-Version: 13\r\n\r\n");
}

// One slice per turn of the event loop: the socket holds no more.
void WebSocketLink::ReadSlice()
{
    if (closed_ || !socket_)
        return;
    const QByteArray slice = socket_->read(remote_link::kSliceBytes);
    if (slice.isEmpty())
        return;
    // Bytes of whatever kind prove the engine alive, not just pongs, and a later silence may be
    // reported as a stall again. Before OnConnected the open deadline watches instead.
    if (connected_) {
        sinceHeard_.start();
        stallReported_ = false;
    }
    qsizetype from = 0;
    if (!upgraded_) {
        handshakeReply_ += slice;
        if (!ReadHandshake())
            return;
        // What came after the handshake's answer is the first frames.
        const QByteArray rest = std::exchange(handshakeReply_, {});
        std::vector<websocket::Received> received;
        // The frames are parsed before OnConnected but delivered after it, so messages that waited
        // for the connection are written before the owner hears the first one.
        const QString failure = reader_.Feed(rest.constData(), rest.size(), received);
        QPointer<WebSocketLink> self(this);
        OnConnected();
        if (!self || closed_)
            return;
        Deliver(std::move(received));
        // Messages that were whole before the fault are delivered first; the fault then ends the
        // link, unless a delivery already closed or deleted it.
        if (self && !closed_ && !failure.isEmpty())
            BreakProtocol(reader_.FailureCode(), failure);
        return;
    }
    std::vector<websocket::Received> received;
    const QString failure = reader_.Feed(slice.constData() + from, slice.size() - from, received);
    QPointer<WebSocketLink> self(this);
    Deliver(std::move(received));
    if (self && !closed_ && !failure.isEmpty())
        BreakProtocol(reader_.FailureCode(), failure);
    // readyRead announces new arrivals, not bytes already buffered, so the next slice is asked for
    // here. Going through the event loop lets other events run between slices, and the call is
    // dropped if the link is deleted first.
    if (self && !closed_ && socket_ && socket_->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &WebSocketLink::ReadSlice);
}

// True once the server's answer to the handshake is whole and accepts the
// upgrade; handshakeReply_ then holds what followed it.
bool WebSocketLink::ReadHandshake()
{
    const qsizetype end = handshakeReply_.indexOf("\r\n\r\n");
    // An answer that is still incomplete waits in handshakeReply_ for the next slice, up to the
    // limit.
    if (end < 0) {
        if (handshakeReply_.size() > kLongestHandshakeReply)
            Fail(QStringLiteral("The remote web engine at %1 cannot be reached: its answer is no WebSocket handshake")
                     .arg(endpoint_.Display()));
        // False means either that more is to come or that Fail has run. In the second case the
        // owner may have deleted the link, so the caller returns without touching it.
        return false;
    }
    // Lines end in CR LF; splitting at LF leaves the CR, which trimmed() removes.
    const QList<QByteArray> lines = handshakeReply_.left(end).split('\n');
    const QByteArray status = lines.value(0).trimmed();
    bool accepted = false;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        // Header names are compared without regard to case. If the header is repeated, the last
        // one decides.
        if (colon > 0 && line.left(colon).trimmed().toLower() == "sec-websocket-accept")
            accepted = line.mid(colon + 1).trimmed() == websocket::AcceptValue(handshakeKey_);
    }
    const QList<QByteArray> statusParts = status.split(' ');
    // A status line such as "HTTP/1.1 101 Switching Protocols" splits so that the second part is
    // the code. Both 101 and the matching accept value are needed.
    if (statusParts.size() < 2 || !statusParts[0].startsWith("HTTP/1.") || statusParts[1] != "101" || !accepted) {
        // The status line is the server's own text, so at most 200 bytes of it enter the message.
        Fail(QStringLiteral("The remote web engine at %1 cannot be reached: the WebSocket handshake failed (%2)")
                 .arg(endpoint_.Display(), QString::fromLatin1(status.left(200))));
        return false;
    }
    // Drops the header and the four bytes of the blank line: with end at 120, 124 bytes go and the
    // first frame starts at 0.
    handshakeReply_.remove(0, end + 4);
    upgraded_ = true;
    return true;
}

// The list is taken by value, so it outlives the link if the owner deletes the link during a
// message. self is tested before closed_, which is a member and would be gone too.
void WebSocketLink::Deliver(std::vector<websocket::Received> received)
{
    QPointer<WebSocketLink> self(this);
    for (websocket::Received& item : received) {
        if (!self || closed_)
            return;
        switch (item.opcode) {
        case websocket::Opcode::Text:
        case websocket::Opcode::Binary:
            events_.OnLinkMessage(item.payload);
            break;
        case websocket::Opcode::Ping:
            // A pong must carry the payload of the ping it answers.
            Write(websocket::ClientFrame(websocket::Opcode::Pong, item.payload));
            break;
        case websocket::Opcode::Close:
            // Answers the server's close frame. Fail then sets failure_, which keeps Shut from
            // writing a second one.
            Write(websocket::CloseFrame(websocket::kNormalClosure, {}));
            Fail(QStringLiteral("The remote web engine at %1 closed the connection").arg(endpoint_.Display()));
            return;
        // A pong needs no action, as ReadSlice has already restarted the silence clock for its
        // bytes.
        default:
            break;
        }
    }
}

void WebSocketLink::OnConnected()
{
    if (closed_)
        return;
    connected_ = true;
    openDeadline_.stop();
    // Started before the checks, since CheckLife reads the elapsed time.
    sinceHeard_.start();
    lifeCheck_.start();
    // Messages sent while the link was opening go out in the order they were given. The loop runs
    // over a list moved out of waiting_, so a Shut that clears waiting_ does not disturb it.
    for (const QByteArray& message : std::exchange(waiting_, {}))
        Write(websocket::ClientFrame(websocket::Opcode::Text, message));
}

void WebSocketLink::CheckLife()
{
    if (closed_)
        return;
    // The longer limit is tested first, so a link silent for that long is closed rather than
    // reported as stalled.
    if (sinceHeard_.elapsed() > silenceLimitMs_) {
        Fail(QStringLiteral("The remote web engine at %1 stopped answering").arg(endpoint_.Display()));
        return;
    }
    if (sinceHeard_.elapsed() > remote_link::kPongDeadlineMs && !stallReported_) {
        // Not even a ping answered: whether it still answers calls decides.
        stallReported_ = true;
        events_.OnLinkStalled();
        if (closed_)
            return;
    }
    // Pings go out even while data flows; an idle engine then has something to answer before the
    // deadlines pass.
    Write(websocket::ClientFrame(websocket::Opcode::Ping, {}));
}

void WebSocketLink::GiveUpUnanswered()
{
    if (closed_)
        return;
    // Set before Fail for the same reason as in the open deadline: the owner may read it from
    // OnLinkClosed.
    stoppedAnswering_ = true;
    Fail(remote_link::StoppedAnsweringText(endpoint_.Display()));
}

void WebSocketLink::Write(const QByteArray& frame)
{
    // With no socket, before Connect or after Shut, the frame is dropped without a word.
    if (socket_)
        socket_->write(frame);
}

void WebSocketLink::Send(const QByteArray& message)
{
    if (closed_)
        return;
    // An open TCP connection is not enough: until the handshake is accepted, the message waits for
    // OnConnected.
    if (connected_)
        Write(websocket::ClientFrame(websocket::Opcode::Text, message));
    else
        waiting_.append(message);
}

void WebSocketLink::Close()
{
    if (closed_)
        return;
    // The link is fully shut before the owner hears of it, and nothing follows the call, because
    // the owner may delete the link from within.
    Shut();
    events_.OnLinkClosed();
}

void WebSocketLink::Fail(const QString& why)
{
    if (closed_)
        return;
    // Set before Close, because Shut and the owner's handler both read it. The first failure
    // stays, as later ones return above.
    failure_ = why;
    Close();
}

// The browser is told why, in the close frame, before the connection goes.
void WebSocketLink::BreakProtocol(quint16 code, const QString& why)
{
    // Written before Fail, which shuts the socket. CloseFrame cuts the reason to what a control
    // frame can hold.
    Write(websocket::CloseFrame(code, why.toUtf8()));
    Fail(QStringLiteral("The remote web engine at %1 broke the WebSocket protocol: %2").arg(endpoint_.Display(), why));
}

// What was sent goes out before the connection closes: the browser ends
// what we leave open when our connection goes, but a close we asked for
// should still reach it.
void WebSocketLink::Shut()
{
    // Set first, so that whatever the steps below set off finds the link closed and returns.
    closed_ = true;
    openDeadline_.stop();
    lifeCheck_.stop();
    waiting_.clear();
    if (versionReply_) {
        // abort() emits finished at once, so the signals are cut first; otherwise OnVersionReply
        // would run in the middle of the shutdown.
        versionReply_->disconnect(this);
        versionReply_->abort();
    }
    if (network_)
        network_->deleteLater();
    if (socket_) {
        socket_->disconnect(this);
        // After a completed handshake the connection ends in order; one that is still opening is
        // dropped.
        if (connected_ && socket_->state() == QAbstractSocket::ConnectedState) {
            // The normal close frame is for a close by choice. After a failure, either a close
            // frame has already been written or the peer is taken as gone.
            if (failure_.isEmpty())
                socket_->write(websocket::CloseFrame(websocket::kNormalClosure, {}));
            socket_->flush();
            socket_->disconnectFromHost();
        } else {
            socket_->abort();
        }
        socket_->deleteLater();
    }
    // Cleared so that a second Shut, from the destructor after Close, finds nothing left to
    // release.
    network_ = nullptr;
    versionReply_ = nullptr;
    socket_ = nullptr;
}

// C linkage keeps the name as kOpenRemoteLinkSymbol spells it, and default visibility exports it
// from the library. The signature must match OpenRemoteLinkEntry, since a lookup by name does not
// check types.
extern "C" __attribute__((visibility("default"))) RemoteLink*
PixOpenRemoteLink(const DevToolsEndpoint& endpoint, RemoteLinkEvents& events, int openDeadlineMs, bool reconnection)
{
    return new WebSocketLink(endpoint, events, openDeadlineMs, reconnection);
}
