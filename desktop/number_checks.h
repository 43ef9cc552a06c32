#pragma once

#include <QString>

// The number checks of the thumbnail boxes, with the toolkit's conversions:
// a whole number (blanks in front, a sign, decimal or "$"/"0x" hexadecimal
// digits, 32 bits), and a decimal number with the user's decimal separator.
// A text that does not convert raises CaptureError naming it.
void CheckWholeNumberText(const QString& text);
double DecimalNumberFromText(const QString& text);
