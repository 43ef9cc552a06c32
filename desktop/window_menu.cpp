/*
 * Gives a window a menu with a Close entry, opened by F10, Alt+Space or a context menu request
 * that reaches the window. These ways all end in Popup.
 */
#include "window_menu.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

TWindowMenu::TWindowMenu(QWidget& window) : QObject(&window), window_(window), menu_(new QMenu(&window))
{
    menu_->setObjectName(QStringLiteral("WindowMenu"));
    QAction* close = menu_->addAction(QStringLiteral("Close\tAlt+F4"));
    close->setObjectName(QStringLiteral("WindowMenuClose"));
    connect(close, &QAction::triggered, &window, &QWidget::close);

    for (const QKeySequence& key : {QKeySequence(Qt::Key_F10), QKeySequence(Qt::ALT | Qt::Key_Space)}) {
        auto* shortcut = new QShortcut(key, &window);
        connect(shortcut, &QShortcut::activated, this, [this] { Popup(window_.mapToGlobal(QPoint(0, 0))); });
    }
    // Context menu events that no control took (every control but the text
    // boxes, disabled ones included) end at the window.
    window.installEventFilter(this);
}

void TWindowMenu::Popup(const QPoint& screenPoint)
{
    // A second request leaves an open menu where it is.
    if (!menu_->isVisible())
        menu_->popup(screenPoint);
}

bool TWindowMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_ && event->type() == QEvent::ContextMenu) {
        auto* request = static_cast<QContextMenuEvent*>(event);
        // A request from the keyboard has no pointer position to go by, so the menu opens at the
        // window's top left corner.
        Popup(request->reason() == QContextMenuEvent::Mouse ? request->globalPos() : window_.mapToGlobal(QPoint(0, 0)));
        // Ends the event here, so the window does not handle it too.
        return true;
    }
    return false;
}
