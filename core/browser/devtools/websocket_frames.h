#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The client's side of the WebSocket framing: frames to send, and a reader
// that takes the server's bytes in slices of any size, as they arrive, and
// puts whole messages together. The reader holds no more than one message:
// one larger than its limit is refused as soon as its length is known, not
// once it has arrived.
namespace websocket {

enum class Opcode : unsigned char {
    Continuation = 0x0,
    Text = 0x1,
    Binary = 0x2,
    Close = 0x8,
    Ping = 0x9,
    Pong = 0xA,
};

// Close codes the client sends.
constexpr quint16 kNormalClosure = 1000;
constexpr quint16 kProtocolError = 1002;
constexpr quint16 kMessageTooBig = 1009;

// One frame from the client, masked as the protocol asks of a client.
QByteArray ClientFrame(Opcode opcode, const QByteArray& payload);
QByteArray CloseFrame(quint16 code, const QByteArray& reason);

// The value of Sec-WebSocket-Accept the server must answer to key.
QByteArray AcceptValue(const QByteArray& key);

// What the server sent, once whole.
struct Received {
    Opcode opcode;  // Text or Binary (a whole message), Ping, Pong or Close
    QByteArray payload;
};

class FrameReader {
public:
    explicit FrameReader(quint64 longestMessage) : longestMessage_(longestMessage) {}

    // Takes the next bytes, appending to received what they complete.
    // Returns an empty text, or why the stream breaks the protocol ("message
    // too large" for a message over the limit); the reader then takes
    // nothing more. Nothing is taken after a Close either.
    QString Feed(const char* bytes, qsizetype size, std::vector<Received>& received);

    // The close code that goes with the failure Feed returned.
    quint16 FailureCode() const { return failureCode_; }
    // The bytes of the message being put together, so far.
    qsizetype Holding() const { return message_.size(); }

private:
    QString Fail(quint16 code, const QString& why);
    QString HeaderDone(std::vector<Received>& received);
    void PayloadDone(std::vector<Received>& received);

    quint64 longestMessage_;
    // The frame header being read (at most 10 bytes: no mask from a server).
    QByteArray header_;
    qsizetype headerNeeded_ = 2;
    bool inPayload_ = false;
    Opcode opcode_ = Opcode::Continuation;
    bool final_ = false;
    quint64 payloadLeft_ = 0;
    QByteArray control_;
    // The data message being put together, and whether one is open.
    QByteArray message_;
    Opcode messageOpcode_ = Opcode::Text;
    bool messageOpen_ = false;
    bool stopped_ = false;
    quint16 failureCode_ = kNormalClosure;
};

}  // namespace websocket
