/*
 * Builds the masked frames a client sends and turns the server's bytes back into messages. Feed
 * switches between collecting a header and collecting a payload: HeaderDone checks the header and
 * opens the payload, PayloadDone files the finished frame. Control frames gather in control_,
 * apart from message_, so a ping between two fragments leaves the message intact. A failure or a
 * Close frame sets stopped_, after which Feed takes nothing more.
 */
#include "browser/devtools/websocket_frames.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>

namespace websocket {

namespace {

bool IsControl(Opcode opcode)
{
    // The control opcodes have this bit set: 0x9 & 0x8 gives 8, while 0x2 & 0x8 gives 0.
    return (static_cast<unsigned char>(opcode) & 0x8) != 0;
}

}  // namespace

QByteArray ClientFrame(Opcode opcode, const QByteArray& payload)
{
    QByteArray frame;
    // The longest header is 14 bytes: 2 fixed, 8 of extended length and 4 of mask.
    frame.reserve(payload.size() + 14);
    // 0x80 marks the final fragment, so a message goes out as a single frame; a text frame begins
    // with 0x81.
    frame.append(char(0x80 | static_cast<unsigned char>(opcode)));
    const quint64 size = quint64(payload.size());
    // The length takes the shortest of three forms, with 0x80 as the mask bit. A size of 125 gives
    // the byte 0xFD; 300 gives 0xFE, 0x01, 0x2C; 70000 gives 0xFF and eight bytes, highest first.
    if (size < 126) {
        frame.append(char(0x80 | size));
    } else if (size <= 0xFFFF) {
        frame.append(char(0x80 | 126));
        frame.append(char(size >> 8));
        frame.append(char(size & 0xFF));
    } else {
        frame.append(char(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((size >> shift) & 0xFF));
    }
    const quint32 maskValue = QRandomGenerator::system()->generate();
    char mask[4];
    qToBigEndian(maskValue, mask);
    frame.append(mask, 4);
    const qsizetype start = frame.size();
    frame.append(payload);
    // Taken after the last append, since growing the array may move its data.
    char* data = frame.data() + start;
    for (qsizetype i = 0; i < payload.size(); ++i)
        data[i] = char(data[i] ^ mask[i % 4]);
    return frame;
}

QByteArray CloseFrame(quint16 code, const QByteArray& reason)
{
    QByteArray payload(2, '\0');
    qToBigEndian(code, payload.data());
    // A control frame carries at most 125 bytes, and the code takes 2 of them, which leaves 123
    // for the reason.
    payload.append(reason.left(123));
    return ClientFrame(Opcode::Close, payload);
}

QByteArray AcceptValue(const QByteArray& key)
{
    // The fixed text is the one the WebSocket protocol appends to the key before hashing.
    return QCryptographicHash::hash(key + QByteArrayLiteral("258EAFA5-E914-47DA-95CA-C5AB0DC85B11"),
                                    QCryptographicHash::Sha1)
        .toBase64();
}

QString FrameReader::Fail(quint16 code, const QString& why)
{
    // Drops the half-built message, but what Feed already put into received stays there for the
    // caller.
    stopped_ = true;
    failureCode_ = code;
    message_.clear();
    control_.clear();
    return why;
}

QString FrameReader::Feed(const char* bytes, qsizetype size, std::vector<Received>& received)
{
    const char* at = bytes;
    const char* const end = bytes + size;
    while (at < end && !stopped_) {
        if (!inPayload_) {
            const qsizetype take = std::min<qsizetype>(headerNeeded_ - header_.size(), end - at);
            header_.append(at, take);
            at += take;
            if (header_.size() < headerNeeded_)
                break;
            if (header_.size() == 2) {
                const auto second = static_cast<unsigned char>(header_[1]);
                // A server never masks what it sends.
                if (second & 0x80)
                    return Fail(kProtocolError, QStringLiteral("masked frame from the server"));
                const int length = second & 0x7F;
                // A header is read in two steps: the first 2 bytes tell whether 2 or 8 bytes of
                // length follow. With 126 in the second byte, 4 bytes are needed in total, and the
                // loop goes round to fetch the rest, perhaps in a later call.
                headerNeeded_ = length == 126 ? 4 : length == 127 ? 10 : 2;
                if (header_.size() < headerNeeded_)
                    continue;
            }
            if (const QString failure = HeaderDone(received); !failure.isEmpty())
                return failure;
            continue;
        }
        const qsizetype take = qsizetype(std::min<quint64>(payloadLeft_, quint64(end - at)));
        (IsControl(opcode_) ? control_ : message_).append(at, take);
        at += take;
        payloadLeft_ -= quint64(take);
        if (payloadLeft_ == 0)
            PayloadDone(received);
    }
    return {};
}

QString FrameReader::HeaderDone(std::vector<Received>& received)
{
    const auto first = static_cast<unsigned char>(header_[0]);
    const auto second = static_cast<unsigned char>(header_[1]);
    // These bits belong to extensions, and the handshake offers none.
    if (first & 0x70)
        return Fail(kProtocolError, QStringLiteral("reserved bits set"));
    final_ = (first & 0x80) != 0;
    const unsigned char code = first & 0x0F;
    quint64 length = second & 0x7F;
    if (length == 126) {
        length = qFromBigEndian<quint16>(header_.constData() + 2);
    } else if (length == 127) {
        length = qFromBigEndian<quint64>(header_.constData() + 2);
        // The protocol keeps the top bit zero, which also lets the length fit a signed size.
        if (length >> 63)
            return Fail(kProtocolError, QStringLiteral("frame length out of range"));
    }
    switch (code) {
    case 0x0:
        if (!messageOpen_)
            return Fail(kProtocolError, QStringLiteral("continuation without a message"));
        break;
    case 0x1:
    case 0x2:
        if (messageOpen_)
            return Fail(kProtocolError, QStringLiteral("new message before the last one ended"));
        messageOpen_ = true;
        // Kept for PayloadDone, because continuation frames carry opcode 0 and not the type of
        // their message.
        messageOpcode_ = Opcode(code);
        break;
    case 0x8:
    case 0x9:
    case 0xA:
        if (!final_ || length > 125)
            return Fail(kProtocolError, QStringLiteral("control frame too long or split"));
        break;
    default:
        return Fail(kProtocolError, QStringLiteral("unknown frame type"));
    }
    // The room left is the limit less what message_ holds, clamped so that it cannot wrap. With a
    // limit of 100 and 60 held, a fragment of 40 passes and one of 41 is refused. Control frames
    // do not count.
    opcode_ = Opcode(code);
    // Refused on its announced length, before any of it is held.
    if (!IsControl(opcode_) && length > longestMessage_ - std::min<quint64>(longestMessage_, quint64(message_.size())))
        return Fail(kMessageTooBig, QStringLiteral("message too large"));
    header_.clear();
    headerNeeded_ = 2;
    inPayload_ = true;
    payloadLeft_ = length;
    // An empty payload has no bytes for Feed to wait on, so the frame is finished here.
    if (length == 0)
        PayloadDone(received);
    return {};
}

void FrameReader::PayloadDone(std::vector<Received>& received)
{
    inPayload_ = false;
    if (IsControl(opcode_)) {
        received.push_back({opcode_, std::exchange(control_, {})});
        if (opcode_ == Opcode::Close)
            stopped_ = true;
        return;
    }
    // Without the final bit, message_ stays open and the next continuation appends to it.
    if (final_) {
        messageOpen_ = false;
        received.push_back({messageOpcode_, std::exchange(message_, {})});
    }
}

}  // namespace websocket
