#include "pixcli_main.h"

#include <QGuiApplication>

int PixcliMain(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    return 2;
}
