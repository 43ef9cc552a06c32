#include "browser/devtools/devtools_connection.h"

#include "browser/devtools/base64_data.h"

#include <QJsonDocument>
#include <QPointer>

DevToolsConnection::DevToolsConnection(std::unique_ptr<DevToolsTransport> transport, QObject* parent)
    : QObject(parent),
      transport_(std::move(transport))
{
    connect(transport_.get(), &DevToolsTransport::MessageReceived, this, &DevToolsConnection::OnMessage);
    connect(transport_.get(), &DevToolsTransport::Closed, this, &DevToolsConnection::OnClosed);
    connect(transport_.get(), &DevToolsTransport::Stalled, this, [this] {
        if (probeDeadlineMs_ > 0)
            Probe();
    });
}

void DevToolsConnection::ProbeWhenUnanswered(int probeDeadlineMs)
{
    probeDeadlineMs_ = probeDeadlineMs;
}

DevToolsConnection::~DevToolsConnection()
{
    // Handlers belong to objects that may be going away with us: drop them
    // without calling.
    pending_.clear();
    held_.clear();
    transport_->disconnect(this);
}

bool DevToolsConnection::IsOpen() const
{
    return !disconnected_ && transport_->IsOpen();
}

void DevToolsConnection::Close()
{
    transport_->Close();
}

int DevToolsConnection::Call(const QString& method, const QJsonObject& params, const QString& sessionId,
                             ReplyHandler handler, int deadlineMs)
{
    return Send(method, params, sessionId, std::move(handler), deadlineMs, {});
}

int DevToolsConnection::CallForData(const QString& method, const QJsonObject& params, const QString& sessionId,
                                    ReplyHandler handler, int deadlineMs, DataField field)
{
    return Send(method, params, sessionId, std::move(handler), deadlineMs,
                field == DataField::Screenshot ? QStringLiteral("screenshotData") : QStringLiteral("data"));
}

int DevToolsConnection::Send(const QString& method, const QJsonObject& params, const QString& sessionId,
                             ReplyHandler handler, int deadlineMs, const QString& dataField)
{
    const int id = nextId_++;
    if (!IsOpen()) {
        // Fail from the event loop, never inside the caller's own call.
        if (handler) {
            const QString text = QStringLiteral("The web engine is not running (%1)").arg(method);
            QTimer::singleShot(0, this, [handler, text] { handler(DevToolsReply::Failure(text)); });
        }
        return id;
    }
    QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
    if (!sessionId.isEmpty())
        message.insert("sessionId", sessionId);

    Pending pending{method, std::move(handler), std::make_unique<QTimer>(), dataField};
    pending.deadline->setSingleShot(true);
    pending.deadline->setInterval(deadlineMs);
    connect(pending.deadline.get(), &QTimer::timeout, this, [this, id] { Expire(id); });
    pending.deadline->start();
    pending_.emplace(id, std::move(pending));

    transport_->Send(QJsonDocument(message).toJson(QJsonDocument::Compact));
    return id;
}

void DevToolsConnection::OnMessage(const QByteArray& message)
{
    if (DeliverDataReply(message))
        return;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(message, &parseError);
    if (!document.isObject())
        return;  // nothing a well-behaved browser sends; nothing to route it to
    const QJsonObject object = document.object();

    const auto idValue = object.value("id");
    if (idValue.isDouble()) {
        Deliver(idValue.toInt(), object, {});
        return;
    }
    emit EventReceived(object.value("sessionId").toString(), object.value("method").toString(),
                       object.value("params").toObject());
}

// A screenshot's reply is tens of megabytes of base64 text. Parsed as JSON it
// would be held three times over (the text, the parsed string, its UTF-16
// copy); instead the field is cut out of the message, the small rest is
// parsed to learn whose reply it is, and the field is decoded straight from
// the message. The cut-out text is replaced by a marker found nowhere else in
// the message, so the parsed rest proves that what was cut out is the
// result's own "data" (and not a field of that name elsewhere). Anything
// unexpected leaves the message to the general path.
bool DevToolsConnection::DeliverDataReply(const QByteArray& message)
{
    static const QByteArray marker = QByteArrayLiteral("#cut-out#");
    QString field = QStringLiteral("data");
    QByteArray key = QByteArrayLiteral("\"data\":\"");
    qsizetype keyAt = message.indexOf(key);
    if (keyAt < 0) {
        field = QStringLiteral("screenshotData");
        key = QByteArrayLiteral("\"screenshotData\":\"");
        keyAt = message.indexOf(key);
    }
    if (keyAt < 0)
        return false;
    const qsizetype from = keyAt + key.size();
    const qsizetype to = message.indexOf('"', from);
    if (to < 0 || message.indexOf(marker) >= 0)
        return false;
    QByteArray rest;
    rest.reserve(message.size() - (to - from) + marker.size());
    rest.append(message.constData(), from);
    rest.append(marker);
    rest.append(message.constData() + to, message.size() - to);
    const QJsonDocument document = QJsonDocument::fromJson(rest);
    if (!document.isObject())
        return false;
    QJsonObject object = document.object();
    const QJsonValue idValue = object.value("id");
    if (!idValue.isDouble())
        return false;
    const auto it = pending_.find(idValue.toInt());
    QJsonObject result = object.value("result").toObject();
    if (it == pending_.end() || it->second.dataField != field || object.contains("error")
        || result.value(field) != QJsonValue(QLatin1String(marker)))
        return false;
    std::optional<QByteArray> decoded = DecodeBase64Data(message.constData() + from, to - from);
    if (!decoded)
        return false;
    result.remove(field);
    object.insert("result", result);
    Deliver(idValue.toInt(), object, std::move(*decoded));
    return true;
}

void DevToolsConnection::Deliver(int id, const QJsonObject& object, QByteArray data)
{
    const auto it = pending_.find(id);
    if (it == pending_.end())
        return;  // its caller gave up at the deadline
    Pending pending = std::move(it->second);
    pending_.erase(it);
    if (!pending.handler)
        return;
    DevToolsReply reply;
    if (object.contains("error")) {
        reply.error = QStringLiteral("%1 failed: %2")
                          .arg(pending.method, object.value("error").toObject().value("message").toString());
    } else {
        reply.ok = true;
        reply.result = object.value("result").toObject();
        if (!pending.dataField.isEmpty() && data.isEmpty() && reply.result.contains(pending.dataField)) {
            data = QByteArray::fromBase64(reply.result.value(pending.dataField).toString().toLatin1());
            reply.result.remove(pending.dataField);
        }
        reply.data = std::move(data);
    }
    pending.handler(reply);
}

void DevToolsConnection::Expire(int id)
{
    const auto it = pending_.find(id);
    if (it == pending_.end())
        return;
    Pending pending = std::move(it->second);
    pending_.erase(it);
    const double seconds = pending.deadline->interval() / 1000.0;
    // We are inside this timer's own signal: let the loop delete it.
    pending.deadline.release()->deleteLater();
    if (id == probeId_) {
        // Not even the probe was answered: the browser is gone for us.
        probeId_ = 0;
        transport_->GiveUpUnanswered();
        return;
    }
    const QString text =
        QStringLiteral("The web engine did not answer %1 within %2 s").arg(pending.method, QString::number(seconds));
    if (probeDeadlineMs_ > 0) {
        // A slow answer to one call, or a browser that answers none: the
        // call fails when the probe tells which.
        held_.emplace(id, std::make_pair(std::move(pending), text));
        Probe();
        return;
    }
    if (pending.handler)
        pending.handler(DevToolsReply::Failure(text));
}

void DevToolsConnection::Probe()
{
    if (probeId_ != 0 || !IsOpen())
        return;
    probeId_ = Send(
        QStringLiteral("Browser.getVersion"), {}, {}, [this](const DevToolsReply&) { ProbeAnswered(); },
        probeDeadlineMs_, {});
}

// Any answer, an error included, shows the browser still answers.
void DevToolsConnection::ProbeAnswered()
{
    probeId_ = 0;
    QPointer<DevToolsConnection> self(this);
    std::map<int, std::pair<Pending, QString>> failing;
    failing.swap(held_);
    for (auto& [id, entry] : failing) {
        if (entry.first.handler)
            entry.first.handler(DevToolsReply::Failure(entry.second));
        if (!self)
            return;
    }
}

void DevToolsConnection::OnClosed()
{
    if (disconnected_)
        return;
    disconnected_ = true;
    QPointer<DevToolsConnection> self(this);
    std::map<int, Pending> failing;
    failing.swap(pending_);
    for (auto& [id, entry] : held_)
        failing.emplace(id, std::move(entry.first));
    held_.clear();
    probeId_ = 0;
    for (auto& [id, pending] : failing) {
        if (pending.handler)
            pending.handler(DevToolsReply::Failure(
                QStringLiteral("The web engine ended while waiting for %1").arg(pending.method)));
        if (!self)
            return;
    }
    emit Disconnected();
}
