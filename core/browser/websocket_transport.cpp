/*
 * Takes a DevTools connection through one life of opening, use and closing; it does not reconnect.
 * An HTTP lookup, when the endpoint needs one, yields the socket address, and the handshake then
 * leads to OnConnected, which swaps the opening deadline for the repeated silence check. Trouble
 * reported by the timers, the reply or the socket goes to Fail, which notes the reason and closes.
 * closed_ is set once and not cleared, so the first cause wins and Closed is emitted at most once.
 */
#include "browser/websocket_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebSocket>

namespace {

// /json/version is a few hundred bytes; a larger answer is not the browser's.
constexpr qint64 kLongestVersionReply = 64 * 1024;
// The largest message the engine sends is a screenshot tile's base64 text
// (tens of megabytes); far more is not the engine's either.
constexpr quint64 kLongestMessage = 512ull * 1024 * 1024;
// Silence is noticed only at a ping, so up to one interval late: with the default limit of 60 s,
// the browser counts as gone after at most about 65 s.
constexpr int kPingIntervalMs = 5000;

}  // namespace

WebSocketTransport::WebSocketTransport(const DevToolsEndpoint& endpoint, QObject* parent)
    : DevToolsTransport(parent), endpoint_(endpoint)
{
    openDeadline_.setSingleShot(true);
    openDeadline_.setInterval(kOpenDeadlineMs);
    connect(&openDeadline_, &QTimer::timeout, this, [this] {
        Fail(QStringLiteral("The remote web engine at %1 did not answer within %2 s")
                 .arg(endpoint_.Display())
                 .arg(kOpenDeadlineMs / 1000));
    });
    // Runs from construction until OnConnected, so the lookup and the handshake share the same 15
    // s.
    openDeadline_.start();
    lifeCheck_.setInterval(kPingIntervalMs);
    connect(&lifeCheck_, &QTimer::timeout, this, &WebSocketTransport::CheckLife);

    // Opened from the event loop: a failure to open is reported as a close,
    // never inside the constructor.
    QTimer::singleShot(0, this, [this] {
        // The owner may have closed the transport before the event loop got here.
        if (closed_)
            return;
        if (endpoint_.NeedsDiscovery())
            Discover();
        else
            Connect(*endpoint_.SocketUrl());
    });
}

WebSocketTransport::~WebSocketTransport()
{
    // Not Close(): no signal should leave an object that is being destroyed.
    Shut();
}

void WebSocketTransport::Discover()
{
    network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(endpoint_.VersionUrl());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kOpenDeadlineMs);
    versionReply_ = network_->get(request);
    // Checked while the answer arrives, so an endless one is cut off instead of being buffered to
    // its end.
    connect(versionReply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > kLongestVersionReply)
            Fail(QStringLiteral("The remote web engine at %1 answered /json/version with far too much")
                     .arg(endpoint_.Display()));
    });
    connect(versionReply_, &QNetworkReply::finished, this, &WebSocketTransport::OnVersionReply);
}

void WebSocketTransport::OnVersionReply()
{
    QNetworkReply* const reply = versionReply_;
    if (!reply || closed_)
        return;
    // We are inside the reply's own signal, so it is deleted later. Clearing the pointer keeps
    // Shut, which a Fail below runs, from aborting a finished reply.
    reply->deleteLater();
    versionReply_ = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        Fail(QStringLiteral("The remote web engine at %1 cannot be reached: %2")
                 .arg(endpoint_.Display(), reply->errorString()));
        return;
    }
    const std::optional<QUrl> socketUrl = endpoint_.SocketUrl(reply->read(kLongestVersionReply));
    if (!socketUrl) {
        Fail(QStringLiteral("%1 names no DevTools WebSocket of a browser").arg(endpoint_.Display()
                                                                            + QStringLiteral("/json/version")));
        return;
    }
    Connect(*socketUrl);
}

void WebSocketTransport::Connect(const QUrl& socketUrl)
{
    socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket_->setMaxAllowedIncomingMessageSize(kLongestMessage);
    socket_->setMaxAllowedIncomingFrameSize(kLongestMessage);
    connect(socket_.data(), &QWebSocket::connected, this, &WebSocketTransport::OnConnected);
    // The text is built before Fail runs, while socket_ still points to the socket; Shut clears
    // it.
    connect(socket_.data(), &QWebSocket::disconnected, this, [this] {
        Fail(connected_ ? QStringLiteral("The remote web engine at %1 closed the connection").arg(endpoint_.Display())
                        : QStringLiteral("The remote web engine at %1 cannot be reached: %2")
                              .arg(endpoint_.Display(), socket_->errorString()));
    });
    // Once connected, an error is left to the disconnected handler or the silence check.
    connect(socket_.data(), QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this] {
        if (!connected_)
            Fail(QStringLiteral("The remote web engine at %1 cannot be reached: %2")
                     .arg(endpoint_.Display(), socket_->errorString()));
    });
    connect(socket_.data(), &QWebSocket::textMessageReceived, this, [this](const QString& message) {
        sinceHeard_.start();
        emit MessageReceived(message.toUtf8());
    });
    connect(socket_.data(), &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& message) {
        sinceHeard_.start();
        emit MessageReceived(message);
    });
    // A pong counts as a sign of life, so a browser with nothing to report stays connected.
    connect(socket_.data(), &QWebSocket::pong, this, [this] { sinceHeard_.start(); });
    socket_->open(socketUrl);
}

void WebSocketTransport::OnConnected()
{
    if (closed_)
        return;
    connected_ = true;
    openDeadline_.stop();
    sinceHeard_.start();
    lifeCheck_.start();
    // Sent in the order Send queued them. The list is taken out of waiting_ first, so the loop
    // walks one that no other method can change.
    for (const QByteArray& message : std::exchange(waiting_, {}))
        socket_->sendTextMessage(QString::fromUtf8(message));
}

void WebSocketTransport::CheckLife()
{
    if (closed_)
        return;
    if (sinceHeard_.elapsed() > silenceLimitMs_) {
        Fail(QStringLiteral("The remote web engine at %1 stopped answering").arg(endpoint_.Display()));
        return;
    }
    socket_->ping();
}

void WebSocketTransport::Send(const QByteArray& message)
{
    // After the close a message is dropped without notice.
    if (closed_)
        return;
    if (connected_)
        socket_->sendTextMessage(QString::fromUtf8(message));
    else
        waiting_.append(message);
}

void WebSocketTransport::Close()
{
    if (closed_)
        return;
    // closed_ is already set when Closed goes out, so a receiver that calls Close or Send again
    // returns at once.
    Shut();
    emit Closed();
}

void WebSocketTransport::Fail(const QString& why)
{
    if (closed_)
        return;
    // Stored before Close, so that a receiver of Closed can already read Failure(). A close the
    // owner asked for leaves it empty.
    failure_ = why;
    Close();
}

// What was sent goes out before the connection closes: the browser ends
// what we leave open when our connection goes, but a close we asked for
// should still reach it.
void WebSocketTransport::Shut()
{
    // Set first, so that whatever the teardown below sets off finds the transport closed.
    closed_ = true;
    openDeadline_.stop();
    lifeCheck_.stop();
    waiting_.clear();
    if (versionReply_) {
        // Disconnected before the abort, which would otherwise emit finished into OnVersionReply.
        versionReply_->disconnect(this);
        versionReply_->abort();
    }
    if (network_)
        network_->deleteLater();
    if (socket_) {
        socket_->disconnect(this);
        if (connected_) {
            // The first flush pushes out queued messages, the second the close frame. Before the
            // handshake there is neither, hence the plain abort.
            socket_->flush();
            socket_->close();
            socket_->flush();
        } else {
            socket_->abort();
        }
        socket_->deleteLater();
    }
    network_ = nullptr;
    versionReply_ = nullptr;
    socket_ = nullptr;
}
