#include "window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace {

qint64 OverlapArea(const QRect& a, const QRect& b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// Squared distance between the centres.
qint64 CentreDistance(const QRect& a, const QRect& b)
{
    const qint64 dx = a.center().x() - b.center().x();
    const qint64 dy = a.center().y() - b.center().y();
    return dx * dx + dy * dy;
}

// The start of a span of `length` moved the least way into [low, high];
// its low end when it is longer.
int Into(int start, int length, int low, int high)
{
    const int end = high - length + 1;
    if (end < low)
        return low;
    return std::clamp(start, low, end);
}

}  // namespace

QPoint WhollyVisiblePlace(const QRect& frame, const QList<QRect>& availableAreas)
{
    if (availableAreas.isEmpty())
        return frame.topLeft();
    for (const QRect& area : availableAreas)
        if (area.contains(frame))
            return frame.topLeft();
    const QRect* nearest = &availableAreas.front();
    for (const QRect& area : availableAreas) {
        const qint64 overlap = OverlapArea(frame, area);
        const qint64 best = OverlapArea(frame, *nearest);
        if (overlap > best
            || (overlap == best && best == 0 && CentreDistance(frame, area) < CentreDistance(frame, *nearest)))
            nearest = &area;
    }
    return QPoint(Into(frame.left(), frame.width(), nearest->left(), nearest->right()),
                  Into(frame.top(), frame.height(), nearest->top(), nearest->bottom()));
}

void KeepWhollyVisible(QWidget& window)
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    // Before the window is shown its frame is not known: its size alone.
    const QRect frame = window.frameGeometry();
    const QPoint place = WhollyVisiblePlace(frame, areas);
    if (place != frame.topLeft())
        window.move(place);
}
