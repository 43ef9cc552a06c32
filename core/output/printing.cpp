/*
 * Passes the core's print calls to a service object that lives in a plugin, and turns the plugin's
 * text results into the core's exceptions.
 */
#include "output/printing.h"

#include "base/capture_error.h"
#include "base/plugin_library.h"
#include "output/print_service.h"

namespace {

// The printing plugin's service, loaded on first use, or why it is not there.
Result<const PrintService*> Service()
{
    Result<void*> entry = PluginSymbol(kPrintPluginLibrary, kPrintServiceSymbol);
    if (!entry)
        return Result<const PrintService*>::Failed(entry.FailureText());
    // The symbol arrives as an untyped address, so this cast must match the exported function's
    // signature; the compiler cannot check it. The object returned is the plugin's static, not the
    // caller's to delete.
    return reinterpret_cast<PrintServiceEntry>(entry.Value())();
}

}  // namespace

QStringList PrinterNames()
{
    Result<const PrintService*> service = Service();
    return service ? service.Value()->PrinterNames() : QStringList();
}

void PrintPageBitmap(const PageBitmap& page, const QString& address, int printerIndex, int screenPixelsPerInch)
{
    Result<const PrintService*> service = Service();
    if (!service)
        throw CaptureError(QStringLiteral("Cannot print: %1").arg(service.FailureText()));
    // Print reports failure as text; the exception is raised on this side of the plugin boundary.
    if (const QString failure = service.Value()->Print(page, address, printerIndex, screenPixelsPerInch);
        !failure.isEmpty())
        throw CaptureError(failure);
}
