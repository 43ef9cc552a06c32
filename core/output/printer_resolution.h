#pragma once

#include <QString>

// The default resolution of the named CUPS printer in dots per inch across,
// as its driver states it; 0 when the printer states none.
int PrinterDefaultResolution(const QString& printerName);
