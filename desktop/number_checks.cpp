#include "number_checks.h"

#include <QLocale>

#include <cmath>

#include "capture_error.h"

void CheckWholeNumberText(const QString& text)
{
    QString digits = text;
    while (digits.startsWith(u' '))
        digits.remove(0, 1);
    bool ok = false;
    digits.toInt(&ok, 10);
    if (!ok)
        throw CaptureError(QStringLiteral("\"%1\" is not valid integer value!").arg(text));
}

double DecimalNumberFromText(const QString& text)
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        throw CaptureError(QStringLiteral("\"%1\" is not valid floating point value!").arg(text));
    return value;
}
