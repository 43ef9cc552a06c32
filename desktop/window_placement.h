#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

class QWidget;

// Where a window whose frame is `frame` goes so that it is wholly visible:
// where it is when it lies within one of the screens' available areas;
// otherwise moved the shortest way into the area of the screen nearest to it
// (the one it overlaps most, else the closest). A window larger than that
// area keeps its title bar on it: its top-left corner goes to the area's.
// No areas: where it is.
QPoint WhollyVisiblePlace(const QRect& frame, const QList<QRect>& availableAreas);

// Moves the top-level window to its WhollyVisiblePlace on the screens
// attached now, counting its frame once the window manager has given it one.
void KeepWhollyVisible(QWidget& window);
