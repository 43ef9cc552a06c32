#pragma once

#include <QByteArray>
#include <QObject>

// Carries whole DevTools messages to and from the browser. The connection
// speaks through this interface only, so it can be driven by a scripted
// transport as well as by the real pipe.
class DevToolsTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DevToolsTransport() override = default;

    virtual void Send(const QByteArray& message) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The other end answers nothing any more: close, saying so.
    virtual void GiveUpUnanswered() { Close(); }

signals:
    void MessageReceived(const QByteArray& message);
    // Emitted once, when the other end has gone or Close was called.
    void Closed();
    // The other end has said nothing for a while, pings included.
    void Stalled();
};
