#include "pixcli_main.h"

#include <QStringList>

#include "frontend/application.h"
#include "pixcli_form.h"
#include "qt_messages.h"
#include "qt_platform.h"

int PixcliMain(int argc, char* argv[])
{
    // The arguments are taken as the shell split them, before Qt sees them:
    // Qt would otherwise take words such as "-style" (and the one after it)
    // for itself. Qt gets the program's name alone.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    ChooseQtPlatform();
    KeepQtChatterOffTheTerminal();
    int qtArgc = 1;
    TApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Pixcli"));
    // Failure boxes carry the application's title, which is empty.
    QApplication::setApplicationDisplayName(QString());

    TPixcliForm form(std::move(arguments));
    // Every failure ends the run, also one that leaves a handler.
    SetApplicationErrorPresenter([&form](const QString& text) { form.ShowFailure(text); });
    form.FormCreate();
    if (!form.Ended())
        QApplication::exec();
    SetApplicationErrorPresenter({});
    return form.ExitCode();
}
