#pragma once

#include <QtGlobal>

// The printed size in printer dots of a picture of pictureWidth by
// pictureHeight pixels, by the rules of PrintPageBitmap (output/printing.h).
struct PrintedSize {
    qint64 Width = 0;
    qint64 Height = 0;
};
PrintedSize ComputePrintedSize(int pictureWidth, int pictureHeight, int printerDpiX, int printerDpiY,
                               int screenPixelsPerInch, int printableHeight);
