/*
 * Forwards the transport's calls to a link object that a plugin makes at run time. When the plugin
 * cannot be loaded, it keeps the failure text and plays a transport that closes once.
 */
#include "browser/devtools/websocket_transport.h"

#include <QTimer>

#include "base/plugin_library.h"

WebSocketTransport::WebSocketTransport(const DevToolsEndpoint& endpoint, QObject* parent, int openDeadlineMs,
                                       bool reconnection)
    : DevToolsTransport(parent)
{
    Result<void*> open = PluginSymbol(kRemotePluginLibrary, kOpenRemoteLinkSymbol);
    if (open) {
        // The symbol arrives as an untyped pointer, so OpenRemoteLinkEntry must match the plugin's
        // function exactly. link_ owns what it returns.
        link_.reset(reinterpret_cast<OpenRemoteLinkEntry>(open.Value())(endpoint, *this, openDeadlineMs, reconnection));
        return;
    }
    loadFailure_ =
        QStringLiteral("The remote web engine at %1 cannot be reached: %2").arg(endpoint.Display(), open.FailureText());
    // As any failure to open: a close from the event loop, never inside the constructor.
    QTimer::singleShot(0, this, [this] { Close(); });
}

WebSocketTransport::~WebSocketTransport() = default;

void WebSocketTransport::Send(const QByteArray& message)
{
    if (link_)
        link_->Send(message);
}

void WebSocketTransport::Close()
{
    if (link_) {
        link_->Close();
        return;
    }
    if (loadClosed_)
        return;
    // Set before the signal, so a slot that calls Close again returns above instead of emitting
    // twice.
    loadClosed_ = true;
    emit Closed();
}

void WebSocketTransport::GiveUpUnanswered()
{
    if (link_)
        link_->GiveUpUnanswered();
    else
        Close();
}
