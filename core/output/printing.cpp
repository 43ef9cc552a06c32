#include "output/printing.h"

#include "base/capture_error.h"
#include "base/plugin_library.h"
#include "output/print_service.h"

namespace {

// The printing plugin's service, loaded on first use; null with the reason.
const PrintService* Service(QString* why)
{
    const auto entry = reinterpret_cast<PrintServiceEntry>(PluginSymbol(kPrintPluginLibrary, kPrintServiceSymbol, why));
    return entry ? entry() : nullptr;
}

}  // namespace

QStringList PrinterNames()
{
    QString why;
    const PrintService* const service = Service(&why);
    return service ? service->PrinterNames() : QStringList();
}

void PrintPageBitmap(const PageBitmap& page, const QString& address, int printerIndex, int screenPixelsPerInch)
{
    QString why;
    const PrintService* const service = Service(&why);
    if (!service)
        throw CaptureError(QStringLiteral("Cannot print: %1").arg(why));
    if (const QString failure = service->Print(page, address, printerIndex, screenPixelsPerInch); !failure.isEmpty())
        throw CaptureError(failure);
}
