/*
 * Feeds a framer byte streams in which a zero byte ends each message, and compares what its
 * callback receives. Append hands over every message completed so far and keeps an unfinished
 * rest, which Pending() counts in bytes. The callback's return value decides whether delivery goes
 * on, and the callback may itself call Append on the same framer.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include "browser/devtools/message_framer.h"

namespace {

// Three messages as the engine sends them: one empty, one large.
const QByteArray kStream = QByteArray("{\"id\":1}") + '\0' + '\0' + QByteArray(70000, 'x') + '\0';
const QList<QByteArray> kMessages{"{\"id\":1}", "", QByteArray(70000, 'x')};

// The cuts are offsets from the start of the stream and must ascend, since each piece runs from
// the previous cut to the next. The stream's size is added as the last cut, so the remainder is
// always fed.
QList<QByteArray> FeedInPieces(const QByteArray& stream, const QList<qsizetype>& cuts)
{
    MessageFramer framer;
    QList<QByteArray> got;
    qsizetype from = 0;
    for (const qsizetype cut : cuts + QList<qsizetype>{stream.size()}) {
        EXPECT_TRUE(framer.Append(stream.constData() + from, cut - from, [&](QByteArray message) {
            got.push_back(message);
            return true;
        }));
        from = cut;
    }
    EXPECT_EQ(framer.Pending(), 0);
    return got;
}

TEST(MessageFramer, MessagesComeWholeWhereverTheStreamIsCut)
{
    EXPECT_EQ(FeedInPieces(kStream, {}), kMessages);
    // The first message fills bytes 0 to 7, its end is byte 8 and the empty message's end is byte
    // 9. A cut at 9 thus falls between two terminators, and one at 70010 leaves the final
    // terminator alone.
    for (const qsizetype cut : {1, 7, 8, 9, 10, 11, 5000, 70009, 70010})
        EXPECT_EQ(FeedInPieces(kStream, {cut}), kMessages) << "cut at " << cut;
    QList<qsizetype> everyByte;
    for (qsizetype at = 1; at < 200; ++at)
        everyByte.push_back(at);
    EXPECT_EQ(FeedInPieces(kStream, everyByte), kMessages);
}

// A delivery may open a nested event loop (a message box), in which the pipe
// is read again: what arrives then follows the message being delivered.
TEST(MessageFramer, BytesArrivingDuringADeliveryFollowInOrder)
{
    MessageFramer framer;
    QList<QByteArray> got;
    MessageFramer::Deliver deliver = [&](QByteArray message) {
        got.push_back(message);
        if (message == "first") {
            const QByteArray nested = QByteArray("nested") + '\0' + "part";
            // Runs while "second" still waits in the outer call, so "nested" must queue behind it.
            framer.Append(nested.constData(), nested.size(), deliver);
        }
        return true;
    };
    const QByteArray stream = QByteArray("first") + '\0' + "second" + '\0';
    ASSERT_TRUE(framer.Append(stream.constData(), stream.size(), deliver));
    EXPECT_EQ(got, (QList<QByteArray>{"first", "second", "nested"}));
    EXPECT_EQ(framer.Pending(), 4);  // "part" waits for its end
}

TEST(MessageFramer, AReaderThatStopsGetsNothingMore)
{
    MessageFramer framer;
    QList<QByteArray> got;
    const QByteArray stream = QByteArray("a") + '\0' + "b" + '\0';
    EXPECT_FALSE(framer.Append(stream.constData(), stream.size(), [&](QByteArray message) {
        got.push_back(message);
        return false;
    }));
    // "b" had arrived complete in the same call, yet it is not delivered once the callback
    // returned false.
    EXPECT_EQ(got, QList<QByteArray>{"a"});
}

}  // namespace
