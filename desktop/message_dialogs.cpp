#include "message_dialogs.h"

#include <QGuiApplication>
#include <QMessageBox>

void ShowMessageDialog(QWidget* owner, DialogKind kind, const QString& text)
{
    QMessageBox::Icon icon = QMessageBox::Critical;
    QString caption = QStringLiteral("Error");
    if (kind == DialogKind::Information) {
        icon = QMessageBox::Information;
        caption = QStringLiteral("Information");
    } else if (kind == DialogKind::Warning) {
        icon = QMessageBox::Warning;
        caption = QStringLiteral("Warning");
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

void ShowApplicationErrorBox(const QString& text)
{
    QString shown = text;
    if (!shown.isEmpty() && shown.back() > u'.')
        shown += u'.';
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), shown, QMessageBox::Ok);
    box.exec();
}
