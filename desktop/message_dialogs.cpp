/*
 * Shows one modal message box and returns once the user has closed it.
 */
#include "message_dialogs.h"

#include <QMessageBox>

void ShowMessageDialog(QWidget* owner, MessageKind kind, const QString& text)
{
    // Whatever is neither Information nor Warning gets the Critical icon.
    const QMessageBox::Icon icon = kind == MessageKind::Information ? QMessageBox::Information
                                   : kind == MessageKind::Warning   ? QMessageBox::Warning
                                                                    : QMessageBox::Critical;
    QMessageBox box(icon, MessageCaption(kind), text, QMessageBox::Ok, owner);
    box.exec();
}
