#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// What the printing plugin does for the core (output/printing.h says how).
// Both sides are built from this header in one build.
class PrintService {
public:
    virtual QStringList PrinterNames() const = 0;
    // An empty text once the job is handed over; else the text of the failure.
    virtual QString Print(const QImage& page, const QString& address, int printerIndex,
                          int screenPixelsPerInch) const = 0;

protected:
    ~PrintService() = default;
};

inline constexpr char kPrintPluginLibrary[] = "libpixprint.so";
// extern "C" const PrintService* PixPrintService(): the plugin's one service,
// which lives as long as the process.
inline constexpr char kPrintServiceSymbol[] = "PixPrintService";
using PrintServiceEntry = const PrintService* (*)();
