#pragma once

#include "browser/devtools/devtools_connection.h"
#include "browser/engine/engine_targets.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>

// A page target's session on the engine's connection: what is asked of the
// page goes through it, and it alone tells whether the page can still be
// reached. A copy is the same session. The connection is the engine's; the
// session never keeps it alive, and once it has gone nothing is sent.
class PageSession {
public:
    using ReplyHandler = DevToolsConnection::ReplyHandler;

    PageSession() = default;
    PageSession(DevToolsConnection& connection, PageTarget target);

    const PageTarget& Target() const { return target_; }
    const QString& Id() const { return target_.sessionId; }

    // The page is out of reach: its engine's connection has closed or gone.
    // Replies still owed then fail, or never come, and the engine's end is
    // reported on its own.
    bool IsGone() const { return !connection_ || !connection_->IsOpen(); }
    // The connection is still there, open or closed (a call on a closed one
    // fails from the event loop).
    bool HasConnection() const { return !connection_.isNull(); }
    // What goes with the session's connection (timers, signal connections).
    QObject* Context() const { return connection_.data(); }

    // Sends method to the page; handler, when given, runs exactly once from
    // the event loop (DevToolsConnection::Call). Nothing is sent, and
    // nothing told, once the connection has gone.
    void Send(const QString& method, const QJsonObject& params = {}, ReplyHandler handler = {},
              int deadlineMs = DevToolsConnection::kDefaultDeadlineMs) const;
    // As Send, for a reply whose large base64 "data" field arrives decoded
    // (DevToolsConnection::CallForData).
    void SendForData(const QString& method, const QJsonObject& params, ReplyHandler handler,
                     int deadlineMs = DevToolsConnection::kDefaultDeadlineMs,
                     DevToolsConnection::DataField field = DevToolsConnection::DataField::Data) const;

private:
    QPointer<DevToolsConnection> connection_;
    PageTarget target_;
};
