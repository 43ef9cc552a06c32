#pragma once

#include <QByteArray>

#include <functional>

// Cuts the engine's byte stream into DevTools messages, each ended by a NUL
// byte, whatever pieces the stream arrives in.
class MessageFramer {
public:
    // Takes one message; returns false when the reader has gone away (the
    // framer may have gone with it), and nothing more may be delivered.
    using Deliver = std::function<bool(QByteArray message)>;

    // Adds bytes as they arrived and delivers every message they complete,
    // in order. A delivery may run a nested event loop that reads again:
    // bytes added meanwhile are delivered by the outer call, after the
    // message under way. Returns false when a delivery said to stop; the
    // framer is then not touched again and must not be used any more.
    bool Append(const char* data, qsizetype size, const Deliver& deliver);

    // Bytes of a message not yet complete.
    qsizetype Pending() const { return buffer_.size(); }

private:
    // Holds no NUL byte between calls.
    QByteArray buffer_;
    bool delivering_ = false;
};
