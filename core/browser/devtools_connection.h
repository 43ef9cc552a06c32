#pragma once

#include "browser/devtools_transport.h"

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
    };

    void OnMessage(const QByteArray& message);
    void OnClosed();
    void Expire(int id);

    std::unique_ptr<DevToolsTransport> transport_;
    std::map<int, Pending> pending_;
    int nextId_ = 1;
    bool disconnected_ = false;
};
