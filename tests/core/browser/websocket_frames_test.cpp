// The WebSocket framing of the remote engine's connection: frames read from
// slices of any size (whole, or a byte at a time) give the same messages; a
// message over the limit is refused on its announced length; what the
// protocol forbids a server is refused; the client's own frames are masked.

#include <gtest/gtest.h>

#include <QtEndian>

#include <vector>

#include "browser/devtools/websocket_frames.h"

namespace {

using websocket::Opcode;

// A frame as a server sends it: unmasked.
QByteArray ServerFrame(int first, const QByteArray& payload, bool masked = false)
{
    // The first byte carries the final-fragment bit 0x80 and the opcode in its low four bits: 0x81
    // is a whole text message, 0x01 opens a split one and 0x80 ends it.
    QByteArray frame(1, char(first));
    const quint64 size = quint64(payload.size());
    const char mask = masked ? char(0x80) : char(0);
    // Sizes below 126 fit in the second byte. Above that, 126 announces a two-byte length and 127
    // an eight-byte one, both big-endian: 300 becomes 126, 0x01, 0x2C.
    if (size < 126) {
        frame.append(char(mask | char(size)));
    } else if (size <= 0xFFFF) {
        frame.append(char(mask | 126));
        char length[2];
        qToBigEndian(quint16(size), length);
        frame.append(length, 2);
    } else {
        frame.append(char(mask | 127));
        char length[8];
        qToBigEndian(size, length);
        frame.append(length, 8);
    }
    // The four-byte masking key belongs between the length and the payload.
    if (masked)
        frame.append("\0\0\0\0", 4);
    return frame + payload;
}

// Gives a header without its payload, so a test can announce a size it never sends. The eight-byte
// length form is used whatever the size.
QByteArray Header64(int first, quint64 size)
{
    QByteArray frame(1, char(first));
    frame.append(char(127));
    char length[8];
    qToBigEndian(size, length);
    frame.append(length, 8);
    return frame;
}

// The received list holds what must be delivered before any refusal; an empty failure means the
// whole stream is accepted, and the code is then not compared.
struct FrameCase {
    const char* name;
    QByteArray stream;
    std::vector<std::pair<Opcode, QByteArray>> received;
    QString failure;
    quint16 code = websocket::kNormalClosure;
};

std::vector<FrameCase> FrameCases()
{
    // 300 bytes need the two-byte length, and 70000, being over 65535, the eight-byte one.
    const QByteArray medium(300, 'm');
    const QByteArray large(70000, 'l');
    // Names matter here: a case with "Limit" in its name is read with a limit of 1000. Its
    // fragments count together, so 600 + 400 is accepted and 600 + 401 refused. In the other
    // refused streams 0xC1 sets the reserved bit 0x40, 0x83 has the undefined opcode 3, and 0x09
    // is a ping without its final bit.
    return {
        {"TextInOneFrame", ServerFrame(0x81, "hello"), {{Opcode::Text, "hello"}}, {}},
        {"LengthsOf16And64Bits",
         ServerFrame(0x81, medium) + ServerFrame(0x82, large),
         {{Opcode::Text, medium}, {Opcode::Binary, large}},
         {}},
        {"FragmentsWithAPingBetween",
         ServerFrame(0x01, "he") + ServerFrame(0x89, "p") + ServerFrame(0x00, "l") + ServerFrame(0x80, "lo"),
         {{Opcode::Ping, "p"}, {Opcode::Text, "hello"}},
         {}},
        {"EmptyMessageAndPong",
         ServerFrame(0x81, "") + ServerFrame(0x8A, ""),
         {{Opcode::Text, ""}, {Opcode::Pong, ""}},
         {}},
        {"NothingAfterClose",
         ServerFrame(0x88, "\x03\xe8") + ServerFrame(0x81, "late"),
         {{Opcode::Close, "\x03\xe8"}},
         {}},
        {"OverTheLimitOnItsAnnouncedLength",
         ServerFrame(0x81, "ok") + Header64(0x81, 1001) + "xyz",
         {{Opcode::Text, "ok"}},
         QStringLiteral("message too large"),
         websocket::kMessageTooBig},
        {"FragmentsOverTheLimitTogether",
         ServerFrame(0x01, QByteArray(600, 'a')) + ServerFrame(0x80, QByteArray(401, 'b')),
         {},
         QStringLiteral("message too large"),
         websocket::kMessageTooBig},
        {"FragmentsUpToTheLimit",
         ServerFrame(0x01, QByteArray(600, 'a')) + ServerFrame(0x80, QByteArray(400, 'b')),
         {{Opcode::Text, QByteArray(600, 'a') + QByteArray(400, 'b')}},
         {}},
        {"MaskedFrameFromTheServer",
         ServerFrame(0x81, "x", true),
         {},
         QStringLiteral("masked frame from the server"),
         websocket::kProtocolError},
        {"ContinuationWithoutAMessage",
         ServerFrame(0x80, "x"),
         {},
         QStringLiteral("continuation without a message"),
         websocket::kProtocolError},
        {"ControlFrameSplit",
         ServerFrame(0x09, "x"),
         {},
         QStringLiteral("control frame too long or split"),
         websocket::kProtocolError},
        {"ReservedBits", ServerFrame(0xC1, "x"), {}, QStringLiteral("reserved bits set"), websocket::kProtocolError},
        {"UnknownOpcode", ServerFrame(0x83, "x"), {}, QStringLiteral("unknown frame type"), websocket::kProtocolError},
    };
}

TEST(WebSocketFrames, ReadFromSlicesOfAnySize)
{
    constexpr quint64 kLimit = 1000 + 70000;
    for (const FrameCase& c : FrameCases()) {
        // Single bytes cut through headers and lengths, seven gives uneven cuts, and the last
        // passes the stream whole.
        for (const qsizetype slice : {qsizetype(1), qsizetype(7), c.stream.size()}) {
            SCOPED_TRACE(std::string(c.name) + " in slices of " + std::to_string(slice));
            // The large case needs its room; the limit cases have 1000.
            websocket::FrameReader reader(QByteArray(c.name).contains("Limit") ? 1000 : kLimit);
            // Kept across the calls to Feed, which adds messages as they become complete.
            std::vector<websocket::Received> received;
            QString failure;
            // Stops at the first refusal. The last slice may be shorter: the ten bytes of
            // NothingAfterClose arrive as 7 and 3.
            for (qsizetype at = 0; at < c.stream.size() && failure.isEmpty(); at += slice)
                failure = reader.Feed(c.stream.constData() + at, std::min(slice, c.stream.size() - at), received);
            EXPECT_EQ(failure, c.failure);
            if (!c.failure.isEmpty()) {
                EXPECT_EQ(reader.FailureCode(), c.code);
            }
            // Checked for refused streams too, since messages completed before the fault must
            // still be delivered, as "ok" is ahead of the oversized one.
            ASSERT_EQ(received.size(), c.received.size());
            for (size_t i = 0; i < received.size(); ++i) {
                EXPECT_EQ(received[i].opcode, c.received[i].first) << i;
                EXPECT_EQ(received[i].payload, c.received[i].second) << i;
            }
        }
    }
}

// A client masks every frame, with a key of its own, and says how long it is.
TEST(WebSocketFrames, ClientFramesAreMasked)
{
    // The sizes sit on both sides of each change of length form: 125 to 126, and 65535 to 65536.
    for (const qsizetype size : {qsizetype(0), qsizetype(125), qsizetype(126), qsizetype(65535), qsizetype(65536)}) {
        SCOPED_TRACE(size);
        QByteArray payload(size, '\0');
        // Neighbouring bytes differ, so a payload that is shifted or unmasked with the wrong key
        // byte does not compare equal.
        for (qsizetype i = 0; i < size; ++i)
            payload[i] = char(i * 7);
        const QByteArray frame = websocket::ClientFrame(Opcode::Text, payload);
        // Two header bytes and a four-byte key are the least a masked frame can have, even when
        // its payload is empty.
        ASSERT_GE(frame.size(), 6);
        EXPECT_EQ(quint8(frame[0]), 0x81);
        ASSERT_TRUE(quint8(frame[1]) & 0x80);
        const int length = quint8(frame[1]) & 0x7F;
        qsizetype at = 2;
        quint64 announced = quint64(length);
        // Moves the position past the extended length, so that the key is read from offset 2, 4 or
        // 10.
        if (length == 126) {
            announced = qFromBigEndian<quint16>(frame.constData() + 2);
            at = 4;
        } else if (length == 127) {
            announced = qFromBigEndian<quint64>(frame.constData() + 2);
            at = 10;
        }
        EXPECT_EQ(announced, quint64(size));
        const QByteArray mask = frame.mid(at, 4);
        QByteArray unmasked = frame.mid(at + 4);
        // An exact size also rules out stray bytes after the payload.
        ASSERT_EQ(unmasked.size(), size);
        // XOR undoes itself, so applying the key again restores the payload; the key repeats every
        // four bytes, counted from the payload's start.
        for (qsizetype i = 0; i < size; ++i)
            unmasked[i] = char(unmasked[i] ^ mask[i % 4]);
        EXPECT_EQ(unmasked, payload);
    }
}

// The example of the protocol's own definition.
TEST(WebSocketFrames, AcceptValueOfTheHandshake)
{
    // The client's key goes in as its base64 text, not decoded. The answer is a 20-byte SHA-1
    // digest in base64, hence 28 characters.
    EXPECT_EQ(websocket::AcceptValue("dGhlIHNhbXBsZSBub25jZQ=="), QByteArray("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
}

}  // namespace
