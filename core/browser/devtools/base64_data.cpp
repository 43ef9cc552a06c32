/*
 * Decodes in two stages: text whose length is a positive multiple of four goes through a strict
 * table decoder, and whatever that rejects, like text of other lengths, goes to Qt. A failed first
 * attempt costs only time, since its partly filled buffer is dropped.
 */
#include "browser/devtools/base64_data.h"

#include <array>
#include <cstdint>

namespace {

// Valid entries are 0 to 63, so this bit is free, and one test on four OR-ed lookups finds a
// foreign character.
constexpr std::uint8_t kNotBase64 = 0x80;

constexpr std::array<std::uint8_t, 256> MakeTable()
{
    std::array<std::uint8_t, 256> table{};
    for (auto& value : table)
        value = kNotBase64;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::uint8_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}

constexpr std::array<std::uint8_t, 256> kTable = MakeTable();

// The engine's form decoded into out, which holds its bytes exactly (the
// text's size and padding gave outSize); false for any other text, of which
// out's contents then mean nothing.
bool DecodeEngineForm(const unsigned char* text, qsizetype size, char* out, qsizetype outSize)
{
    const qsizetype quads = size / 4;
    // Stops before the last group, the only one that may hold padding: '=' is not in the table's
    // alphabet, so an earlier one fails.
    for (qsizetype q = 0; q + 1 < quads; ++q, text += 4, out += 3) {
        const std::uint32_t a = kTable[text[0]], b = kTable[text[1]], c = kTable[text[2]], d = kTable[text[3]];
        if ((a | b | c | d) & kNotBase64)
            return false;
        // Four 6-bit values make 24 bits: "TWFu" gives 19, 22, 5, 46, which is 0x4D616E, the bytes
        // "Man".
        const std::uint32_t bits = (a << 18) | (b << 12) | (c << 6) | d;
        out[0] = char(bits >> 16);
        out[1] = char(bits >> 8);
        out[2] = char(bits);
    }
    // The last four characters: as many bytes as out has room for, the
    // rest padding.
    const qsizetype left = outSize - (quads - 1) * 3;
    const std::uint32_t a = kTable[text[0]], b = kTable[text[1]];
    // Padding counts as 0 without a lookup, which would reject it.
    const std::uint32_t c = left < 2 ? 0 : kTable[text[2]];
    const std::uint32_t d = left < 3 ? 0 : kTable[text[3]];
    if ((a | b | c | d) & kNotBase64)
        return false;
    const std::uint32_t bits = (a << 18) | (b << 12) | (c << 6) | d;
    out[0] = char(bits >> 16);
    if (left > 1)
        out[1] = char(bits >> 8);
    if (left > 2)
        out[2] = char(bits);
    return true;
}

}  // namespace

std::optional<QByteArray> DecodeBase64Data(const char* text, qsizetype size)
{
    if (size > 0 && size % 4 == 0) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text);
        // The second-to-last '=' counts only when the last character is one too; "ab=c" has
        // padding 0 and then fails in the table.
        const int padding = (bytes[size - 1] == '=') + (bytes[size - 1] == '=' && bytes[size - 2] == '=');
        const qsizetype outSize = size / 4 * 3 - padding;
        QByteArray decoded(outSize, Qt::Uninitialized);
        if (DecodeEngineForm(bytes, size, decoded.data(), outSize))
            return decoded;
    }
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(text, size),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}
