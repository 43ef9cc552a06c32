#pragma once

#include <QString>
#include <QRect>
#include <QStringView>

#include <optional>

// The whole and decimal numbers of option values are read as the desktop
// window reads its boxes.
#include "frontend/number_text.h"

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

// "/clip": "X,Y,W,H", four whole numbers of CSS pixels, X and Y from 0, W and
// H from 1, X+W and Y+H at most kMostClipPixels; nothing otherwise.
inline constexpr int kMostClipPixels = 100000;
std::optional<QRect> ParseClip(QStringView value);
