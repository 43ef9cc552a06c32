// The printing plugin (libpixprint.so): the one part of the programs built
// against Qt PrintSupport and CUPS.
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <optional>

#include "output/print_service.h"
#include "output/printed_size.h"
#include "output/printer_resolution.h"

namespace {

// The printer with the given index, or the text of why there is none.
std::optional<QPrinterInfo> ChoosePrinter(int printerIndex, QString& why)
{
    if (printerIndex == -1) {
        const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
        if (printer.isNull()) {
            why = QStringLiteral("There is no default printer currently selected");
            return std::nullopt;
        }
        return printer;
    }
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (printerIndex < 0 || printerIndex >= printers.size()) {
        why = QStringLiteral("Printer index out of range");
        return std::nullopt;
    }
    return printers.at(printerIndex);
}

// Ends the page and the document on every path once begun, so that the
// spooler gets the job also when a step fails.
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

class CupsPrintService final : public PrintService {
public:
    QStringList PrinterNames() const override
    {
        QStringList names;
        for (const QPrinterInfo& printer : QPrinterInfo::availablePrinters())
            names << printer.printerName();
        return names;
    }

    QString Print(const QImage& page, const QString& address, int printerIndex, int screenPixelsPerInch) const override
    {
        QString why;
        const std::optional<QPrinterInfo> info = ChoosePrinter(printerIndex, why);
        if (!info)
            return why;
        QPrinter printer(*info, QPrinter::HighResolution);
        // Qt's CUPS printing draws at a fixed resolution of its own; the
        // scale factors must come from the printer's.
        if (const int dpi = PrinterDefaultResolution(info->printerName()); dpi > 0)
            printer.setResolution(dpi);
        printer.setDocName(address);
        printer.setFullPage(false);

        QPainter painter;
        if (!painter.begin(&printer))
            return QStringLiteral("Cannot start printing on printer %1").arg(info->printerName());
        DocumentGuard document(painter);

        const PrintedSize size = ComputePrintedSize(page.width(), page.height(), printer.logicalDpiX(),
                                                    printer.logicalDpiY(), screenPixelsPerInch, printer.height());
        if (size.Width > 0 && size.Height > 0 && !page.isNull())
            painter.drawImage(QRectF(0, 0, double(size.Width), double(size.Height)), page);

        if (!document.End() || printer.printerState() == QPrinter::Error)
            return QStringLiteral("Cannot print on printer %1").arg(info->printerName());
        return {};
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const PrintService* PixPrintService()
{
    static const CupsPrintService service;
    return &service;
}
