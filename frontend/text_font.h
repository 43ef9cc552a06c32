#pragma once

#include <QColor>
#include <QFont>

// "MS Sans Serif", the font of both programs' texts, sized in points at a
// screen's logical resolution. It does not exist here: Liberation Sans takes
// its place, DejaVu Sans where a glyph is missing; the set-up installs both,
// so texts look the same on every machine.
QFont MsSansSerifFont(int points, int logicalDpiY, QFont::Weight weight);

// A colour held as a 24-bit value with red in the low byte, as the job holds
// its colours.
QColor ColorFromBgr(int value);
