/*
 * Reads and writes single lines of a registry export, with no state and no knowledge of which key
 * a line stands in. TRegistry first joins lines for as long as ContinuesOnNextLine says so, then
 * asks KeyOfLine and NameOfLine what the result is, and calls ValueOfLine only when it needs the
 * data. The readers trim the line first and answer malformed input with nothing instead of
 * throwing. The writers return a line without its final line break.
 */
#include "settings/reg_text.h"

#include <QStringDecoder>

namespace RegText {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Strips a carriage return like a blank, but not a line feed, which here only occurs inside joined
// hex data.
QByteArray Trimmed(const QByteArray& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (IsBlank(text[begin]) || text[begin] == '\r'))
        ++begin;
    while (end > begin && (IsBlank(text[end - 1]) || text[end - 1] == '\r'))
        --end;
    return text.mid(begin, end - begin);
}

// Reads a quoted text starting at text[pos] == '"' with the \\ and \"
// escapes; pos ends after the closing quote. Nothing when it is not closed or
// holds another escape.
std::optional<QString> ReadQuoted(const QByteArray& text, qsizetype& pos)
{
    if (pos >= text.size() || text[pos] != '"')
        return std::nullopt;
    QByteArray bytes;
    for (++pos; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"') {
            ++pos;
            auto decode = QStringDecoder(QStringDecoder::Utf8);
            // The conversion runs when the result becomes a QString, so hasError() means something
            // only after this line.
            QString decoded = decode(bytes);
            if (decode.hasError())
                return std::nullopt;
            return decoded;
        }
        if (c == '\\') {
            if (pos + 1 >= text.size() || (text[pos + 1] != '\\' && text[pos + 1] != '"'))
                return std::nullopt;
            ++pos;
            bytes.append(text[pos]);
        } else if (c == '\n' || c == '\r' || c == '\0') {
            return std::nullopt;
        } else {
            bytes.append(c);
        }
    }
    return std::nullopt;
}

// The text must hold no line break, carriage return or zero, which ReadQuoted refuses; StringLine
// checks this for its text but not for the name. Escaping byte by byte is sound because no byte of
// a multi-byte UTF-8 character equals a backslash or a quote.
QByteArray Quoted(const QString& text)
{
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        if (c == '\\' || c == '"')
            out.append('\\');
        out.append(c);
    }
    out.append('"');
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "dword:" data: one to eight hex digits.
std::optional<Value> DwordOf(const QByteArray& digits)
{
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    quint32 number = 0;
    for (const char c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return std::nullopt;
        // Eight digits fill the 32 bits exactly, so nothing is shifted out.
        number = (number << 4) | quint32(digit);
    }
    Value value;
    value.type = int(ValueType::Dword);
    // The upper half of the range becomes negative: "ffffffff" gives -1.
    value.number = qint32(number);
    value.fourBytes = true;
    return value;
}

// "hex(n):" or "hex:" data: bytes as two hex digits each, separated by
// commas, over lines joined by "\" and a line break.
std::optional<QByteArray> BytesOf(const QByteArray& data)
{
    QByteArray bytes;
    QByteArray digits;
    // Runs one step past the end, where a made-up comma closes the last byte: "0a,ff" gives the
    // bytes 0A and FF.
    for (qsizetype i = 0; i <= data.size(); ++i) {
        const char c = i < data.size() ? data[i] : ',';
        if (c == ',') {
            if (digits.isEmpty()) {
                // Empty data is a valid value of no bytes, while "0a," or "0a,,0b" is malformed.
                if (i == data.size() && bytes.isEmpty())
                    break;  // no bytes at all
                return std::nullopt;
            }
            if (digits.size() != 2)
                return std::nullopt;
            const int high = HexDigit(digits[0]);
            const int low = HexDigit(digits[1]);
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes.append(char((high << 4) | low));
            digits.clear();
        } else if (c == '\\' || c == '\n' || IsBlank(c) || c == '\r') {
            continue;  // a line break inside the data
        } else {
            digits.append(c);
        }
    }
    return bytes;
}

std::optional<Value> HexValueOf(int type, const QByteArray& data)
{
    const std::optional<QByteArray> bytes = BytesOf(data);
    if (!bytes)
        return std::nullopt;
    Value value;
    value.type = type;
    if (type == int(ValueType::String) || type == int(ValueType::ExpandString)) {
        // Two bytes make one character; an odd last byte is left out.
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes->constData()), bytes->size() / 2);
        // The data ends with its zero; anything after the first zero is not text.
        if (const qsizetype zero = text.indexOf(QChar(0)); zero >= 0)
            text.truncate(zero);
        value.text = text;
    } else if (type == int(ValueType::Dword)) {
        // Data of another length still gives a Dword, with number 0 and fourBytes false, so the
        // caller can tell a wrong length from a wrong type.
        value.fourBytes = bytes->size() == 4;
        if (value.fourBytes) {
            const auto* b = reinterpret_cast<const unsigned char*>(bytes->constData());
            // Lowest byte first: "0a,00,00,00" gives 10. The unsigned bytes keep values from 80 up
            // from spreading their sign into the higher bits.
            value.number = qint32(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24);
        }
    }
    return value;
}

}  // namespace

std::optional<QString> KeyOfLine(const QByteArray& line)
{
    const QByteArray trimmed = Trimmed(line);
    if (trimmed.size() < 2 || !trimmed.startsWith('[') || !trimmed.endsWith(']'))
        return std::nullopt;
    auto decode = QStringDecoder(QStringDecoder::Utf8);
    // Nothing between the brackets is interpreted: "[-path]" gives "-path", which is then a
    // different key.
    QString path = decode(trimmed.mid(1, trimmed.size() - 2));
    if (decode.hasError())
        return std::nullopt;
    return path;
}

std::optional<QString> NameOfLine(const QByteArray& line)
{
    const QByteArray trimmed = Trimmed(line);
    qsizetype pos = 0;
    // The name must be quoted, so a default value written as "@=..." gives nothing here.
    std::optional<QString> name = ReadQuoted(trimmed, pos);
    while (name && pos < trimmed.size() && IsBlank(trimmed[pos]))
        ++pos;
    if (!name || pos >= trimmed.size() || trimmed[pos] != '=')
        return std::nullopt;
    return name;
}

std::optional<Value> ValueOfLine(const QByteArray& line)
{
    const QByteArray trimmed = Trimmed(line);
    qsizetype pos = 0;
    // The name is read only to move pos past it, since an "=" inside the quotes must not count as
    // the separator.
    if (!ReadQuoted(trimmed, pos))
        return std::nullopt;
    while (pos < trimmed.size() && IsBlank(trimmed[pos]))
        ++pos;
    if (pos >= trimmed.size() || trimmed[pos] != '=')
        return std::nullopt;
    ++pos;
    while (pos < trimmed.size() && IsBlank(trimmed[pos]))
        ++pos;
    const QByteArray data = trimmed.mid(pos);
    if (data.startsWith('"')) {
        qsizetype end = 0;
        const std::optional<QString> text = ReadQuoted(data, end);
        // Only blanks may follow the closing quote; other text there makes the whole line
        // malformed.
        if (!text || !Trimmed(data.mid(end)).isEmpty())
            return std::nullopt;
        Value value;
        value.type = int(ValueType::String);
        value.text = *text;
        return value;
    }
    // Lower case serves only to match the prefixes; the data itself is cut from the original at
    // the same offsets.
    const QByteArray lower = data.toLower();
    if (lower.startsWith("dword:"))
        return DwordOf(Trimmed(data.mid(6)));
    if (lower.startsWith("hex:"))
        return HexValueOf(int(ValueType::Binary), data.mid(4));
    if (lower.startsWith("hex(")) {
        const qsizetype close = data.indexOf("):");
        // In "hex(1):" the closing parenthesis is at 5, so 5 to 12 admits one to eight digits for
        // the type.
        if (close < 5 || close > 12)
            return std::nullopt;
        int type = 0;
        for (const char c : data.mid(4, close - 4)) {
            const int digit = HexDigit(c);
            if (digit < 0)
                return std::nullopt;
            // The type is hexadecimal: "hex(b):" gives 11.
            type = type * 16 + digit;
        }
        return HexValueOf(type, data.mid(close + 2));
    }
    return std::nullopt;
}

bool ContinuesOnNextLine(const QByteArray& line)
{
    const QByteArray trimmed = Trimmed(line);
    if (!trimmed.endsWith('\\'))
        return false;
    // Needs the joined line from its start: a continuation line on its own has no name and would
    // count as ended.
    const qsizetype equals = trimmed.indexOf("\"=");
    const QByteArray data = equals >= 0 ? Trimmed(trimmed.mid(equals + 2)).toLower() : QByteArray();
    // A backslash at the end of other data, such as an unclosed quoted path, must not swallow the
    // next line.
    return data.startsWith("hex");
}

QByteArray KeyLine(const QString& path)
{
    return "[" + path.toUtf8() + "]";
}

QByteArray NumberLine(const QString& name, qint32 value)
{
    // Always eight digits, with negative numbers as their 32-bit pattern: 10 gives "0000000a" and
    // -1 gives "ffffffff".
    return Quoted(name) + "=dword:" + QByteArray::number(quint32(value), 16).rightJustified(8, '0');
}

QByteArray StringLine(const QString& name, const QString& text)
{
    bool quotable = true;
    for (const QChar c : text)
        quotable = quotable && c != QChar('\n') && c != QChar('\r') && c != QChar(0);
    if (quotable)
        return Quoted(name) + "=" + Quoted(text);
    QByteArray line = Quoted(name) + "=hex(1):";
    // The characters' bytes are taken in memory order, low byte first on a little-endian machine:
    // "a" and a line feed become 61,00,0a,00, then 00,00 for the closing zero.
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    bytes.append(2, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            line.append(',');
        // The uchar cast keeps bytes from 80 up at two digits where char is signed.
        line.append(QByteArray::number(uchar(bytes[i]), 16).rightJustified(2, '0'));
    }
    return line;
}

}  // namespace RegText
