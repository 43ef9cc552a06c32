/*
 * Flattens one PrimaryScreenMetrics reading into plain numbers and replaces every default of the
 * struct, so all five values belong to the same reading.
 */
#include "encoders/reference_display.h"

#include "base/screen_metrics.h"

TReferenceDisplay ReferenceDisplay()
{
    const ScreenMetrics screen = PrimaryScreenMetrics();
    TReferenceDisplay display;
    display.widthPixels = screen.pixels.width();
    display.heightPixels = screen.pixels.height();
    display.widthMillimetres = screen.millimetres.width();
    display.heightMillimetres = screen.millimetres.height();
    display.bitsPerPixel = screen.bitsPerPixel;
    return display;
}
