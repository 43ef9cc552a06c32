/*
 * Forwards a page's commands to the engine's shared connection, adding the target's session id to
 * each call.
 */
#include "browser/page/page_session.h"

PageSession::PageSession(DevToolsConnection& connection, PageTarget target)
    : connection_(&connection),
      target_(std::move(target))
{
}

void PageSession::Send(const QString& method, const QJsonObject& params, ReplyHandler handler, int deadlineMs) const
{
    // QPointer turns null by itself when the connection is destroyed; one that is merely closed
    // still gets the call.
    if (connection_)
        connection_->Call(method, params, target_.sessionId, std::move(handler), deadlineMs);
}

void PageSession::SendForData(const QString& method, const QJsonObject& params, ReplyHandler handler, int deadlineMs,
                              DevToolsConnection::DataField field) const
{
    if (connection_)
        connection_->CallForData(method, params, target_.sessionId, std::move(handler), deadlineMs, field);
}
