#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;

// Puts the entries of a popup menu at the bottom of a window menu. Each time
// the window menu opens, the entries put there before are taken out, then a
// separator and the popup's visible entries are appended in their order; the
// window menu's own entries stay above them. Choosing one runs the popup
// entry itself.
class TSystemPopup final : public QObject {
    Q_OBJECT
public:
    TSystemPopup(QMenu& windowMenu, QMenu& popup, QObject* parent = nullptr);

private:
    void Refresh();

    QMenu& windowMenu_;
    QMenu& popup_;
    QList<QAction*> added_;
    QAction* separator_ = nullptr;
};
