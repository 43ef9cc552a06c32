/*
 * Creates a plain top-level window that carries only its title.
 */
#include "main_window.h"

TPixelpressMainForm::TPixelpressMainForm(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Pixelpress"));
}
