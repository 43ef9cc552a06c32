/*
 * Asks CUPS for the printer's destination, then its details, then its default resolution, each
 * step needing the one before; the first that yields nothing ends the search with 0.
 */
#include "output/printer_resolution.h"

#include <cups/cups.h>

#include <cmath>
#include <memory>

namespace {

struct DestDeleter {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct InfoDeleter {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};

}  // namespace

int PrinterDefaultResolution(const QString& printerName)
{
    const QByteArray name = printerName.toLocal8Bit();
    // The deleters hand both CUPS objects back on every return; info is declared later, so it is
    // freed before dest.
    const std::unique_ptr<cups_dest_t, DestDeleter> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr));
    if (!dest)
        return 0;
    const std::unique_ptr<cups_dinfo_t, InfoDeleter> info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
    if (!info)
        return 0;
    ipp_attribute_t* resolution = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "printer-resolution");
    if (resolution == nullptr || ippGetValueTag(resolution) != IPP_TAG_RESOLUTION)
        return 0;
    int vertical = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int across = ippGetResolution(resolution, 0, &vertical, &units);
    // A value per centimetre becomes one per inch: 236 gives 599.44, rounded to 599.
    if (units == IPP_RES_PER_CM)
        return int(std::lround(across * 2.54));
    return across > 0 ? across : 0;
}
