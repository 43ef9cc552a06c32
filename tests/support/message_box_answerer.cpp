/*
 * Two timers watch the application's windows: one looks for a visible message box at short
 * intervals and answers it, the other fires once at the deadline. Both need a running event loop,
 * which a modal box's own loop provides.
 */
#include "support/message_box_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

MessageBoxAnswerer::MessageBoxAnswerer(int deadlineMs)
{
    poll_.setInterval(20);
    connect(&poll_, &QTimer::timeout, this, &MessageBoxAnswerer::Look);
    poll_.start();
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &MessageBoxAnswerer::GiveUp);
    deadline_.start(deadlineMs);
}

void MessageBoxAnswerer::Look()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box == nullptr || !box->isVisible())
            continue;
        // Recorded before the answer, which may close or destroy the box.
        boxes_.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        QAbstractButton* answer = box->button(QMessageBox::Ok);
        if (answer == nullptr && box->buttons().size() == 1)
            answer = box->buttons().front();
        if (answer != nullptr)
            answer->click();
        else
            box->reject();
        // One box per tick, as handlers run by the answer may have deleted other windows in this
        // list.
        return;
    }
}

void MessageBoxAnswerer::GiveUp()
{
    poll_.stop();
    timedOut_ = true;
    // Closing one modal window may uncover another; the count bounds the loop.
    for (int i = 0; i < 10; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->close())
            break;
    }
}
