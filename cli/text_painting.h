#pragma once

#include <QColor>
#include <QFont>

// The font both of Pixcli's texts use ("MS Sans Serif" bold on the original
// platform), sized in points at the screen's logical resolution.
QFont PixcliTextFont(int points, int logicalDpiY);

// A colour held as a 24-bit value with red in the low byte.
QColor ColorFromBgr(int value);
