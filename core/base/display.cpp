/*
 * Judges by Qt's platform name and primary screen; the null test on qGuiApp comes first because
 * both belong to the application object.
 */
#include "base/display.h"

#include <QGuiApplication>
#include <QScreen>

bool GraphicalDisplayReachable()
{
    if (qGuiApp == nullptr)
        return false;
    const QString platform = QGuiApplication::platformName();
    return !platform.isEmpty() && platform != QLatin1String("minimalegl") && platform != QLatin1String("offscreen")
           && platform != QLatin1String("minimal") && QGuiApplication::primaryScreen() != nullptr;
}
