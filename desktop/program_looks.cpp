/*
 * Sets application-wide defaults that windows and dialogs made later take over.
 */
#include "program_looks.h"

#include <QApplication>
#include <QIcon>

#include "frontend/text_font.h"

void SetUpProgramLooks()
{
    Q_INIT_RESOURCE(pixelpress);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pixelpress/pixelpress.xpm")));
    QFont font = QApplication::font();
    // Only the families are replaced; the font keeps its size.
    font.setFamilies(MsSansSerifFont(8, 96, QFont::Normal).families());
    QApplication::setFont(font);
}
