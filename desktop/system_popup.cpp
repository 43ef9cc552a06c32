/*
 * Mirrors a popup's visible entries at the foot of another menu, rebuilt on aboutToShow so that it
 * follows changes in the popup.
 */
#include "system_popup.h"

#include <QAction>
#include <QMenu>

TSystemPopup::TSystemPopup(QMenu& windowMenu, QMenu& popup, QObject* parent)
    : QObject(parent),
      windowMenu_(windowMenu),
      popup_(popup)
{
    // A separator first, even right below the menu's last own entry.
    windowMenu_.setSeparatorsCollapsible(false);
    connect(&windowMenu_, &QMenu::aboutToShow, this, &TSystemPopup::Refresh);
}

void TSystemPopup::Refresh()
{
    // removeAction does not delete the shared actions; the separator belongs here and is deleted.
    for (QAction* action : std::as_const(added_))
        windowMenu_.removeAction(action);
    added_.clear();
    delete separator_;
    separator_ = windowMenu_.addSeparator();
    for (QAction* action : popup_.actions()) {
        if (!action->isVisible())
            continue;
        windowMenu_.addAction(action);
        added_ << action;
    }
}
