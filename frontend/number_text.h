#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// The toolkit's conversions of typed text into numbers, shared by Pixcli's
// option values and the desktop window's number boxes.

// A 32-bit signed whole number: blanks in front, an optional sign, then decimal
// digits, or hexadecimal digits after "$", "x" or "0x". Nothing may follow the
// digits; a value outside the 32-bit range is unreadable.
std::optional<std::int32_t> ParseWholeNumber(QStringView text);

// A decimal number written with the region's decimal separator, an optional
// sign and exponent, blanks around it allowed. Group separators are not part of
// the syntax, so "1.250" under a German region is unreadable rather than 1250;
// infinities and NaN are unreadable too.
std::optional<double> ParseDecimalNumber(const QString& text, const QLocale& locale);
