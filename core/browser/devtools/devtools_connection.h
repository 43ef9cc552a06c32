#pragma once

#include "browser/devtools/devtools_transport.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

// The answer to one DevTools command: its result, or the reason it failed
// (the browser's error, the browser going away, or the deadline passing).
struct DevToolsReply {
    bool ok = false;
    QJsonObject result;
    QString error;
    // For CallForData: the result's base64 "data" field, decoded (and left
    // out of result).
    QByteArray data;

    static DevToolsReply Failure(const QString& why)
    {
        DevToolsReply reply;
        reply.error = why;
        return reply;
    }
};

// Numbers every command, routes each reply to its caller by id and each event
// by session. Every call has a deadline; when the transport closes, every
// pending call fails at once with a text naming its method.
class DevToolsConnection final : public QObject {
    Q_OBJECT
public:
    using ReplyHandler = std::function<void(const DevToolsReply&)>;
    static constexpr int kDefaultDeadlineMs = 30000;

    explicit DevToolsConnection(std::unique_ptr<DevToolsTransport> transport, QObject* parent = nullptr);
    ~DevToolsConnection() override;

    // Sends method with params to the session (empty: the browser itself).
    // The handler, when given, runs exactly once, from the event loop.
    int Call(const QString& method, const QJsonObject& params = {}, const QString& sessionId = {},
             ReplyHandler handler = {}, int deadlineMs = kDefaultDeadlineMs);

    // As Call, for a command whose result carries a large base64 field (a
    // screenshot: "data", or a frame's "screenshotData"): the field arrives
    // decoded in the reply's data, without ever being held as JSON text or
    // as a QString.
    enum class DataField { Data, Screenshot };
    int CallForData(const QString& method, const QJsonObject& params, const QString& sessionId, ReplyHandler handler,
                    int deadlineMs = kDefaultDeadlineMs, DataField field = DataField::Data);

    // From now on, a call that passes its deadline (or a transport that
    // stalls) makes the connection ask the browser for its version with
    // this deadline; calls that passed theirs fail once it answers. When it
    // does not answer either, the browser is given up for lost
    // (DevToolsTransport::GiveUpUnanswered) and every call fails with it.
    void ProbeWhenUnanswered(int probeDeadlineMs);

    bool IsOpen() const;
    void Close();
    int PendingCount() const { return int(pending_.size()); }

signals:
    void EventReceived(const QString& sessionId, const QString& method, const QJsonObject& params);
    // The browser went away; every pending call has already failed.
    void Disconnected();

private:
    struct Pending {
        QString method;
        ReplyHandler handler;
        std::unique_ptr<QTimer> deadline;
        // The result's field that arrives decoded (CallForData), or empty.
        QString dataField;
    };

    void Probe();
    void ProbeAnswered();

    int Send(const QString& method, const QJsonObject& params, const QString& sessionId, ReplyHandler handler,
             int deadlineMs, const QString& dataField);
    bool DeliverDataReply(const QByteArray& message);
    void Deliver(int id, const QJsonObject& object, QByteArray data);

    void OnMessage(const QByteArray& message);
    void OnClosed();
    void Expire(int id);

    std::unique_ptr<DevToolsTransport> transport_;
    std::map<int, Pending> pending_;
    // Calls past their deadline, waiting for the probe, with the text each
    // fails with when the browser still answers.
    std::map<int, std::pair<Pending, QString>> held_;
    int probeDeadlineMs_ = 0;
    int probeId_ = 0;
    int nextId_ = 1;
    bool disconnected_ = false;
};
