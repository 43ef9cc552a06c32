#pragma once

#include <QByteArray>
#include <QString>

#include "browser/devtools/devtools_endpoint.h"

// The WebSocket client of a remote engine, built into the network plugin
// (libpixremote.so) so that only a run which speaks to a remote engine loads
// Qt Network; WebSocketTransport (websocket_transport.h) is its face in the
// core and says what it does. Both sides are built from this header in one
// build.

namespace remote_link {

inline constexpr int kOpenDeadlineMs = 15000;
inline constexpr int kSilenceLimitMs = 60000;
// A ping unanswered this long makes the browser suspect (Stalled).
inline constexpr int kPongDeadlineMs = 10000;
// The largest message the engine sends is a screenshot tile's base64 text
// (tens of megabytes); far more is not the engine's.
inline constexpr quint64 kLongestMessage = 256ull * 1024 * 1024;
inline constexpr qint64 kSliceBytes = 1024 * 1024;

inline QString StoppedAnsweringText(const QString& endpoint)
{
    return QStringLiteral("The browser at %1 stopped answering.").arg(endpoint);
}

}  // namespace remote_link

// What the link tells its owner; the owner may delete the link from within.
class RemoteLinkEvents {
public:
    virtual void OnLinkMessage(const QByteArray& message) = 0;
    // Once, when the other end has gone or Close was called.
    virtual void OnLinkClosed() = 0;
    virtual void OnLinkStalled() = 0;

protected:
    ~RemoteLinkEvents() = default;
};

class RemoteLink {
public:
    virtual ~RemoteLink() = default;
    virtual void Send(const QByteArray& message) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual void GiveUpUnanswered() = 0;
    virtual QString Failure() const = 0;
    virtual bool StoppedAnswering() const = 0;
    virtual void SetSilenceLimit(int milliseconds) = 0;
};

inline constexpr char kRemotePluginLibrary[] = "libpixremote.so";
// extern "C" RemoteLink* PixOpenRemoteLink(const DevToolsEndpoint&,
// RemoteLinkEvents&, int openDeadlineMs, bool reconnection): a new link, owned
// by the caller, opening from the event loop.
inline constexpr char kOpenRemoteLinkSymbol[] = "PixOpenRemoteLink";
using OpenRemoteLinkEntry = RemoteLink* (*)(const DevToolsEndpoint& endpoint, RemoteLinkEvents& events,
                                            int openDeadlineMs, bool reconnection);
