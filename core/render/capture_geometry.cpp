/*
 * Rounds the area to device pixels first, then takes the allowances off that size, so 333 CSS
 * pixels at scale 1.5 are drawn as 500 before anything is cut.
 */
#include "render/capture_geometry.h"

#include "base/screen_metrics.h"
#include "render/capture_area.h"

TCaptureGeometry::TCaptureGeometry(QRect area_, double deviceScale)
    : area(area_),
      drawn(DevicePixels(area_.width(), deviceScale), DevicePixels(area_.height(), deviceScale))
{
    // The allowance comes off in every size mode.
    picture = QRect(EdgeWidth(), EdgeHeight(), drawn.width() - ScrollBarWidth() - EdgeWidth(),
                    drawn.height() - ScrollBarHeight() - EdgeHeight());
}
