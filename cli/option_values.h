#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// A 32-bit signed whole number: blanks in front, an optional sign, then decimal
// digits, or hexadecimal digits after "$", "x" or "0x". Nothing may follow the
// digits; a value outside the 32-bit range is unreadable.
std::optional<std::int32_t> ParseWholeNumber(QStringView text);

// A decimal number written with the region's decimal separator, an optional
// sign and exponent, blanks around it allowed. Group separators are not part of
// the syntax, so "1.250" under a German region is unreadable rather than 1250;
// infinities and NaN are unreadable too.
std::optional<double> ParseDecimalNumber(const QString& text, const QLocale& locale);

// Colour values with red in the low byte.
inline constexpr int kColourBlack = 0;
inline constexpr int kColourRed = 255;
inline constexpr int kColourGreen = 32768;
inline constexpr int kColourBlue = 16711680;
inline constexpr int kColourYellow = 65535;
inline constexpr int kColourWhite = 16777215;

// "/bc": black, red, green, blue or yellow; any other word gives white.
int BackColourFromWord(QStringView word);
// "/fc": white, red, green, blue or yellow; any other word gives black.
int FontColourFromWord(QStringView word);
