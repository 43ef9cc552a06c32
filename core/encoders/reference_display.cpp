#include "reference_display.h"

#include <QGuiApplication>
#include <QScreen>

TReferenceDisplay ReferenceDisplay()
{
    const TReferenceDisplay virtualScreen;
    if (qGuiApp == nullptr)
        return virtualScreen;
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen" || platform == u"minimal" || platform == u"minimalegl")
        return virtualScreen;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || screen->size().isEmpty() || screen->logicalDotsPerInchX() <= 0
            || screen->logicalDotsPerInchY() <= 0)
        return virtualScreen;
    // Monitors often report no or a wrong physical size; the logical dots
    // per inch are what Windows derives its millimetres from as well.
    TReferenceDisplay display;
    display.widthPixels = screen->size().width();
    display.heightPixels = screen->size().height();
    display.widthMillimetres = display.widthPixels * 25.4 / screen->logicalDotsPerInchX();
    display.heightMillimetres = display.heightPixels * 25.4 / screen->logicalDotsPerInchY();
    display.bitsPerPixel = screen->depth();
    return display;
}
