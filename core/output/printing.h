#pragma once

#include <QString>
#include <QStringList>

#include "base/page_bitmap.h"

// The system's printers in the order that printer indexes count them; the
// desktop window's printer box shows this list.
QStringList PrinterNames();

// Prints the page on one sheet: on the printer with the given index in
// PrinterNames() (-1: the system's default printer), as a job titled with
// the address. The picture is scaled by the whole-number factors printer
// dots per inch (the driver's default resolution) / screenPixelsPerInch, drawn from the top-left corner of the
// printable area and, when taller than the printable height, shrunk to it
// (the width cut toward zero). Nothing keeps a wide picture within the width.
// Raises CaptureError: "There is no default printer currently selected",
// "Printer index out of range", or a text naming the printer when the job
// cannot be started or handed over. Once begun, the document is ended on
// every path. The work is done by the printing plugin (output/print_service.h),
// loaded on the first call; a plugin that cannot be loaded is a CaptureError
// ("Cannot print: ..."), and PrinterNames() then lists no printer.
void PrintPageBitmap(const PageBitmap& page, const QString& address, int printerIndex, int screenPixelsPerInch);
