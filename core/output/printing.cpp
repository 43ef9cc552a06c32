#include "output/printing.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

#include "base/capture_error.h"
#include "output/printer_resolution.h"

namespace {

QPrinterInfo ChoosePrinter(int printerIndex)
{
    if (printerIndex == -1) {
        const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
        if (printer.isNull())
            throw CaptureError(QStringLiteral("There is no default printer currently selected"));
        return printer;
    }
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (printerIndex < 0 || printerIndex >= printers.size())
        throw CaptureError(QStringLiteral("Printer index out of range"));
    return printers.at(printerIndex);
}

// Ends the page and the document on every path once begun, so that the
// spooler gets the job also when an error leaves the step.
class DocumentGuard {
public:
    explicit DocumentGuard(QPainter& painter) : painter_(painter) {}
    ~DocumentGuard()
    {
        if (painter_.isActive())
            painter_.end();
    }
    DocumentGuard(const DocumentGuard&) = delete;
    DocumentGuard& operator=(const DocumentGuard&) = delete;

    bool End() { return painter_.end(); }

private:
    QPainter& painter_;
};

}  // namespace

QStringList PrinterNames()
{
    QStringList names;
    for (const QPrinterInfo& printer : QPrinterInfo::availablePrinters())
        names << printer.printerName();
    return names;
}

PrintedSize ComputePrintedSize(int pictureWidth, int pictureHeight, int printerDpiX, int printerDpiY,
                               int screenPixelsPerInch, int printableHeight)
{
    const int ppi = screenPixelsPerInch > 0 ? screenPixelsPerInch : 96;
    const qint64 sx = printerDpiX / ppi;
    const qint64 sy = printerDpiY / ppi;
    PrintedSize size{qint64(pictureWidth) * sx, qint64(pictureHeight) * sy};
    if (size.Height > printableHeight) {
        size.Width = qint64(std::trunc(double(printableHeight) / double(size.Height) * double(size.Width)));
        size.Height = printableHeight;
    }
    return size;
}

void PrintPageBitmap(const PageBitmap& page, const QString& address, int printerIndex, int screenPixelsPerInch)
{
    const QPrinterInfo info = ChoosePrinter(printerIndex);
    QPrinter printer(info, QPrinter::HighResolution);
    // Qt's CUPS printing draws at a fixed resolution of its own; the scale
    // factors must come from the printer's.
    if (const int dpi = PrinterDefaultResolution(info.printerName()); dpi > 0)
        printer.setResolution(dpi);
    printer.setDocName(address);
    printer.setFullPage(false);

    QPainter painter;
    if (!painter.begin(&printer))
        throw CaptureError(QStringLiteral("Cannot start printing on printer %1").arg(info.printerName()));
    DocumentGuard document(painter);

    const PrintedSize size = ComputePrintedSize(page.width(), page.height(), printer.logicalDpiX(),
                                                printer.logicalDpiY(), screenPixelsPerInch, printer.height());
    if (size.Width > 0 && size.Height > 0 && !page.isNull())
        painter.drawImage(QRectF(0, 0, double(size.Width), double(size.Height)), page);

    if (!document.End() || printer.printerState() == QPrinter::Error)
        throw CaptureError(QStringLiteral("Cannot print on printer %1").arg(info.printerName()));
}
