#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The lines of a registry export file, as regedit writes them:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Norvalen\Pixelpress]
//   "WindowTop"=dword:0000000a
//   "url1"="http://example.com/a \"quoted\" C:\\path"
//
// Text is UTF-8. Names and strings escape "\" and the double quote with a
// backslash. A string holding a line break cannot be written between quotes;
// it is written as hex(1): its UTF-16LE bytes and a closing zero, as regedit
// does. Any other hex(n): value is kept with its type and bytes.
namespace RegText {

inline constexpr char kHeader[] = "Windows Registry Editor Version 5.00";
// The header of the older ANSI exports, also accepted when read.
inline constexpr char kOldHeader[] = "REGEDIT4";

// The registry's value types, by their numbers.
enum class ValueType : int { String = 1, ExpandString = 2, Binary = 3, Dword = 4, MultiString = 7, Qword = 11 };

struct Value {
    int type = 0;  // a ValueType number, or any other number of a hex(n) value
    qint32 number = 0;  // a Dword of four bytes
    bool fourBytes = false;  // a Dword whose data is exactly four bytes
    QString text;  // a String or ExpandString
};

// "[path]" gives path; anything else nothing.
std::optional<QString> KeyOfLine(const QByteArray& line);

// The name of a line that starts like a value ("name"=...), even when what
// follows the "=" is not a valid value; nothing when the name itself cannot be
// read.
std::optional<QString> NameOfLine(const QByteArray& line);

// The value a line holds, or nothing when the line is malformed. A line may
// run on over several lines joined by a backslash at their end (hex data).
std::optional<Value> ValueOfLine(const QByteArray& line);

// Whether the line's data runs on onto the next line (hex data ending in "\").
bool ContinuesOnNextLine(const QByteArray& line);

QByteArray KeyLine(const QString& path);
QByteArray NumberLine(const QString& name, qint32 value);
QByteArray StringLine(const QString& name, const QString& text);

}  // namespace RegText
