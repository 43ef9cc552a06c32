#include "frontend/text_font.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

QFont MsSansSerifFont(int points, int logicalDpiY, QFont::Weight weight)
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setWeight(weight);
    const long pixels = std::lround(static_cast<double>(points) * logicalDpiY / 72.0);
    font.setPixelSize(static_cast<int>(std::max(1L, pixels)));
    return font;
}

QColor ColorFromBgr(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}
