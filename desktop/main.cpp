#include <QApplication>

#include "main_window.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TPixelpressMainForm form;
    form.show();
    return app.exec();
}
