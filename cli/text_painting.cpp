#include "text_painting.h"

#include <QStringList>

#include <cmath>

QFont PixcliTextFont(int points, int logicalDpiY)
{
    // "MS Sans Serif" does not exist here; the set-up installs these, so the
    // pictures look the same on every machine.
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setBold(true);
    const long pixels = std::lround(static_cast<double>(points) * logicalDpiY / 72.0);
    font.setPixelSize(static_cast<int>(std::max(1L, pixels)));
    return font;
}

QColor ColorFromBgr(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}
