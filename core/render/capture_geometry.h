#pragma once

#include <QRect>
#include <QSize>

// What one capture shows and at which size, worked out once when the page
// has been measured: the area of the page in CSS pixels, the picture drawn of
// it in device pixels (each side rounded to the nearest whole device pixel,
// the one rounding rule of a capture), and the part of that picture that is
// the page's picture, without the allowances for scroll bars and edge.
struct TCaptureGeometry {
    TCaptureGeometry(QRect area, double deviceScale);

    QRect area;
    QSize drawn;
    QRect picture;

    // The picture is the drawn picture as it is: nothing is cut off.
    bool PictureIsDrawn() const { return picture == QRect(QPoint(0, 0), drawn); }
};
