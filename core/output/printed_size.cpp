/*
 * Scales a picture from pixels to printer dots by whole factors, then shrinks both sides in
 * proportion if the height overruns the printable area.
 */
#include "output/printed_size.h"

#include <cmath>

PrintedSize ComputePrintedSize(int pictureWidth, int pictureHeight, int printerDpiX, int printerDpiY,
                               int screenPixelsPerInch, int printableHeight)
{
    const int ppi = screenPixelsPerInch > 0 ? screenPixelsPerInch : 96;
    // Integer division drops the remainder: 600 dpi over 96 ppi gives a factor of 6, not 6.25.
    const qint64 sx = printerDpiX / ppi;
    const qint64 sy = printerDpiY / ppi;
    PrintedSize size{qint64(pictureWidth) * sx, qint64(pictureHeight) * sy};
    if (size.Height > printableHeight) {
        size.Width = qint64(std::trunc(double(printableHeight) / double(size.Height) * double(size.Width)));
        size.Height = printableHeight;
    }
    return size;
}
