#pragma once

#include <QString>
#include <QStringView>

// Names, words and file extensions compare without regard to the case of the
// letters A to Z only, so no other script's case folding (the long s matching
// "s", the Kelvin sign matching "k", a locale's dotless i) can make two meet.
bool SameAsciiText(QStringView a, QStringView b);
QString AsciiLower(QStringView text);
