#include <gtest/gtest.h>

#include <QByteArray>
#include <QRandomGenerator>

#include "browser/devtools/base64_data.h"

namespace {

// What Qt's own decoder makes of a text: the result the fast path must give.
std::optional<QByteArray> QtDecoded(const QByteArray& text)
{
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<QByteArray> Decoded(const QByteArray& text)
{
    return DecodeBase64Data(text.constData(), text.size());
}

TEST(Base64Data, EveryLengthAndEveryByteComeBackExactly)
{
    QByteArray everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte.append(char(byte));
    QByteArray random(200000, Qt::Uninitialized);
    QRandomGenerator generator(33);
    for (char& byte : random)
        byte = char(generator.bounded(256));
    // Lengths 0 to 40 give every padding; the large one is a picture's size.
    for (const QByteArray& source : {everyByte, random}) {
        for (qsizetype length : {qsizetype(0), qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(4), qsizetype(5),
                                 qsizetype(39), qsizetype(40), qsizetype(255), qsizetype(256), source.size()}) {
            const QByteArray bytes = source.left(length);
            EXPECT_EQ(Decoded(bytes.toBase64()), std::optional(bytes)) << "length " << length;
        }
    }
}

TEST(Base64Data, TextsOfOtherFormsGetQtsVerdict)
{
    // Padding missing or misplaced, characters outside the alphabet,
    // another alphabet, spaces, bits left over after the last byte.
    const QByteArray cases[] = {
        "QQ",         "QUI",       "QQ=",          "QQ=A", "Q===",         "====", "QQ==QQ==",
        "QUJD\nREVG", "QUJD REVG", "QUJ*",         "-_-_", "QUJDREVG=",    "QR==", "QUK=",
        "AAAA====",   "QUJDRA=A",  "\xc3\xa9QUJD", "=QUJ", "QUJDREVGRw==",
    };
    for (const QByteArray& text : cases)
        EXPECT_EQ(Decoded(text), QtDecoded(text)) << text.toStdString();
    const QByteArray withNul("QUJDRA\0=", 8);
    EXPECT_EQ(Decoded(withNul), QtDecoded(withNul));
    // A text cut out of a longer message, its length given.
    const QByteArray message = QByteArray("\"QUJD\"x");
    EXPECT_EQ(DecodeBase64Data(message.constData() + 1, 4), std::optional(QByteArray("ABC")));
}

}  // namespace
