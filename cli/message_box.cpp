/*
 * Writes a message to the terminal, then shows the same text in a box where a display can be
 * reached. The text is flushed first because exec() returns only once the box is closed.
 */
#include "message_box.h"

#include <QMessageBox>

#include <cstdio>

#include "frontend/display.h"

void ShowMessage(MessageKind kind, const QString& text)
{
    const QString caption = MessageCaption(kind);
    QString shown = kind == MessageKind::Failure ? FailureText(text) : text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    FILE* terminal = kind == MessageKind::Information ? stdout : stderr;
    // Without a caption the text stands alone, with no leading colon.
    const QString line = (caption.isEmpty() ? shown : caption + QStringLiteral(": ") + shown) + u'\n';
    std::fputs(line.toLocal8Bit().constData(), terminal);
    std::fflush(terminal);

    if (!GraphicalDisplayReachable())
        return;
    const QMessageBox::Icon icon = kind == MessageKind::Information ? QMessageBox::Information
                                   : kind == MessageKind::Warning   ? QMessageBox::Warning
                                                                    : QMessageBox::Critical;
    QMessageBox box(icon, caption, shown, QMessageBox::Ok);
    box.exec();
}
