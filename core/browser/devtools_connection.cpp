/*
 * Turns a stream of JSON messages into calls with replies. Call files the handler in pending_
 * under a fresh id and sends the command; the entry leaves through OnMessage with the reply,
 * Expire at the deadline or OnClosed when the transport ends. Each of these takes the entry out of
 * the map before running its handler, so no handler runs twice and a handler may itself make
 * calls. Messages without a numeric id go out as events.
 */
#include "browser/devtools_connection.h"

#include <QJsonDocument>
#include <QPointer>

DevToolsConnection::DevToolsConnection(std::unique_ptr<DevToolsTransport> transport, QObject* parent)
    : QObject(parent), transport_(std::move(transport))
{
    connect(transport_.get(), &DevToolsTransport::MessageReceived, this, &DevToolsConnection::OnMessage);
    connect(transport_.get(), &DevToolsTransport::Closed, this, &DevToolsConnection::OnClosed);
}

DevToolsConnection::~DevToolsConnection()
{
    // Handlers belong to objects that may be going away with us: drop them
    // without calling.
    pending_.clear();
    // transport_ outlives this body, and a Closed emitted while it is destroyed must not reach a
    // half-destroyed connection.
    transport_->disconnect(this);
}

bool DevToolsConnection::IsOpen() const
{
    // The transport can be closed before its Closed signal has arrived here, so both are asked.
    return !disconnected_ && transport_->IsOpen();
}

void DevToolsConnection::Close()
{
    transport_->Close();
}

int DevToolsConnection::Call(const QString& method, const QJsonObject& params, const QString& sessionId,
                             ReplyHandler handler, int deadlineMs)
{
    const int id = nextId_++;
    if (!IsOpen()) {
        // Fail from the event loop, never inside the caller's own call.
        if (handler) {
            const QString text = QStringLiteral("The web engine is not running (%1)").arg(method);
            // With this as the timer's context, the handler is dropped if the connection is
            // destroyed first.
            QTimer::singleShot(0, this, [handler, text] { handler(DevToolsReply{false, {}, text}); });
        }
        return id;
    }
    QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
    if (!sessionId.isEmpty())
        message.insert("sessionId", sessionId);

    // The entry owns its timer, so destroying the entry also stops the deadline.
    Pending pending{method, std::move(handler), std::make_unique<QTimer>()};
    pending.deadline->setSingleShot(true);
    pending.deadline->setInterval(deadlineMs);
    connect(pending.deadline.get(), &QTimer::timeout, this, [this, id] { Expire(id); });
    pending.deadline->start();
    // Filed before sending, so that a close or an answer during Send already finds the entry.
    pending_.emplace(id, std::move(pending));

    transport_->Send(QJsonDocument(message).toJson(QJsonDocument::Compact));
    return id;
}

void DevToolsConnection::OnMessage(const QByteArray& message)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(message, &parseError);
    if (!document.isObject())
        return;  // nothing a well-behaved browser sends; nothing to route it to
    const QJsonObject object = document.object();

    const auto idValue = object.value("id");
    if (idValue.isDouble()) {
        // If call 7 expires and its reply comes later, 7 is no longer in the map and the reply is
        // dropped.
        const auto it = pending_.find(idValue.toInt());
        if (it == pending_.end())
            return;  // its caller gave up at the deadline
        Pending pending = std::move(it->second);
        pending_.erase(it);
        if (!pending.handler)
            return;
        DevToolsReply reply;
        // The mere presence of "error" decides. For Page.navigate with the message "No target" the
        // text is "Page.navigate failed: No target"; a reply with neither key counts as ok with an
        // empty result.
        if (object.contains("error")) {
            reply.error = QStringLiteral("%1 failed: %2")
                              .arg(pending.method, object.value("error").toObject().value("message").toString());
        } else {
            reply.ok = true;
            reply.result = object.value("result").toObject();
        }
        pending.handler(reply);
        return;
    }
    emit EventReceived(object.value("sessionId").toString(), object.value("method").toString(),
                       object.value("params").toObject());
}

void DevToolsConnection::Expire(int id)
{
    const auto it = pending_.find(id);
    if (it == pending_.end())
        return;
    Pending pending = std::move(it->second);
    pending_.erase(it);
    // Read while the entry still owns the timer: 1500 ms gives 1.5 in the text.
    const double seconds = pending.deadline->interval() / 1000.0;
    // We are inside this timer's own signal: let the loop delete it.
    pending.deadline.release()->deleteLater();
    if (pending.handler) {
        pending.handler(DevToolsReply{
            false, {}, QStringLiteral("The web engine did not answer %1 within %2 s").arg(pending.method).arg(seconds)});
    }
}

void DevToolsConnection::OnClosed()
{
    if (disconnected_)
        return;
    // Set before any handler runs, so a call made from one fails through the event loop and is not
    // filed in pending_.
    disconnected_ = true;
    // A handler may delete this connection. The entries are in a local map, so the loop can notice
    // that and stop without touching members.
    QPointer<DevToolsConnection> self(this);
    std::map<int, Pending> failing;
    failing.swap(pending_);
    for (auto& [id, pending] : failing) {
        if (pending.handler)
            pending.handler(DevToolsReply{
                false, {}, QStringLiteral("The web engine ended while waiting for %1").arg(pending.method)});
        if (!self)
            return;
    }
    emit Disconnected();
}
