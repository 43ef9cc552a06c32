#pragma once

#include <QLocale>
#include <QString>

// The date/time stamp that "/dt" asks for.
struct StampChoice {
    QString format;  // Qt date-time pattern; empty: no stamp
    int position = 0;  // 0 bottom, 1 middle, 2 top
};

// Reads the stamp words of "/dt": "date" and "time" choose the parts and their
// order, "middle" or else "top" the row. The words are found anywhere in the
// value ("update" counts as "date"), without regard to the case of A to Z.
StampChoice StampFromWords(const QString& words, const QLocale& locale);

// The region's short date, as a Qt date pattern.
QString StampDatePattern(const QLocale& locale);

// The hour, the region's time separator and the minutes in two digits; where
// the region keeps a 12-hour clock, its before/after-noon text on the side the
// region puts it, one blank apart.
QString StampTimePattern(const QLocale& locale);
