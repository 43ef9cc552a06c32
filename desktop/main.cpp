#include "frontend/application.h"
#include "main_form.h"
#include "program_looks.h"

int main(int argc, char* argv[])
{
    // No argument is read, but having any changes what a navigation error
    // does. Qt gets the program's name alone, so that no word of the command
    // line is taken as one of its own options.
    const bool startedWithArguments = argc > 1;
    int qtArgc = 1;
    TApplication app(qtArgc, argv);
    // The title: the caption of the application error box.
    QApplication::setApplicationName(QStringLiteral("Pixelpress"));
    SetUpProgramLooks();

    TPixelpressMainForm form(startedWithArguments);
    form.show();
    return QApplication::exec();
}
