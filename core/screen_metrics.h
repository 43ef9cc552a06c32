#pragma once

#include <QSize>

// The primary screen's size in pixels. Without a graphical display (the
// offscreen or minimal platforms, or no screen at all) a virtual screen of
// 1920 x 1080 pixels stands in.
QSize PrimaryScreenSize();

// The renderer's allowances for scroll bars and the window edge. The browser
// control draws neither, so they are all zero; they are read through these
// functions, never cached, as the system metrics they stand for would be.
int ScrollBarWidth();   // vertical scroll bar width
int ScrollBarHeight();  // horizontal scroll bar height
int EdgeWidth();        // three-dimensional edge width
int EdgeHeight();       // three-dimensional edge height
