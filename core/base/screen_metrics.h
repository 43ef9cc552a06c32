#pragma once

#include <QSize>
#include <QSizeF>

// The primary screen as the capture core sees it. Without a graphical display
// (Qt's offscreen or minimal platform, or no screen at all) this is a virtual
// screen of 1920 x 1080 pixels at 96 dots per inch, the same on every machine.
struct ScreenMetrics {
    QSize pixels;  // size in pixels
    QSizeF millimetres;  // from the logical dots per inch, as Windows derives it
    int logicalDpiX = 96;
    int logicalDpiY = 96;
    int bitsPerPixel = 32;
};

ScreenMetrics PrimaryScreenMetrics();

// The primary screen's size in pixels (PrimaryScreenMetrics().pixels).
QSize PrimaryScreenSize();

// The renderer's allowances for scroll bars and the window edge. The browser
// control draws neither, so they are all zero; they are read through these
// functions, never cached, as the system metrics they stand for would be.
int ScrollBarWidth();  // vertical scroll bar width
int ScrollBarHeight();  // horizontal scroll bar height
int EdgeWidth();  // three-dimensional edge width
int EdgeHeight();  // three-dimensional edge height
