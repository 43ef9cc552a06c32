/*
 * Turns an empty parse result into a CaptureError that quotes the rejected text.
 */
#include "number_checks.h"

#include <QLocale>

#include "base/capture_error.h"
#include "frontend/number_text.h"

void CheckWholeNumberText(const QString& text)
{
    if (!ParseWholeNumber(text))
        throw CaptureError(QStringLiteral("\"%1\" is not valid integer value!").arg(text));
}

double DecimalNumberFromText(const QString& text)
{
    // The decimal separator comes from the system locale, not from the program's default QLocale.
    const std::optional<double> value = ParseDecimalNumber(text, QLocale::system());
    if (!value)
        throw CaptureError(QStringLiteral("\"%1\" is not valid floating point value!").arg(text));
    return *value;
}
