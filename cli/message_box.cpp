#include "message_box.h"

#include <QMessageBox>

#include <cstdio>

#include "frontend/display.h"
#include "terminal_line.h"

void ShowMessage(MessageKind kind, const QString& text)
{
    const QString caption = MessageCaption(kind);
    QString shown = kind == MessageKind::Failure ? FailureText(text) : text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    const QString line = caption.isEmpty() ? shown : caption + QStringLiteral(": ") + shown;
    if (kind == MessageKind::Information) {
        std::fputs((line + u'\n').toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
    } else {
        WriteErrorLine(line);
    }

    if (!GraphicalDisplayReachable())
        return;
    const QMessageBox::Icon icon = kind == MessageKind::Information ? QMessageBox::Information
                                   : kind == MessageKind::Warning   ? QMessageBox::Warning
                                                                    : QMessageBox::Critical;
    QMessageBox box(icon, caption, shown, QMessageBox::Ok);
    box.exec();
}
