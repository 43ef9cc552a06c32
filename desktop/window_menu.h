#pragma once

#include <QObject>
#include <QPoint>

class QMenu;
class QWidget;

// The window's own window menu, standing in for the system menu that
// window managers here keep to themselves. It holds "Close" and, below it,
// whatever TSystemPopup puts there. It opens without taking any room in the
// window, in every state of the window:
// - with the right mouse button anywhere on the window outside the text
//   boxes (they keep their own menu), at the mouse pointer;
// - with F10, as a window without a menu bar does, with Alt+Space where the
//   window manager leaves that key to the window, and with the Menu key
//   outside the text boxes; then at the window's top-left corner.
class TWindowMenu final : public QObject {
    Q_OBJECT
public:
    explicit TWindowMenu(QWidget& window);

    QMenu& Menu() const { return *menu_; }
    void Popup(const QPoint& screenPoint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    QMenu* menu_;
};
