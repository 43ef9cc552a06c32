#include "address_completer.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>

TAddressCompleter::TAddressCompleter(QComboBox& box) : QCompleter(box.model(), &box)
{
    setObjectName(QStringLiteral("AddressCompleter"));
    setCompletionColumn(box.modelColumn());
    setCompletionMode(QCompleter::PopupCompletion);
    setFilterMode(Qt::MatchContains);
    setCaseSensitivity(Qt::CaseInsensitive);
    setModelSorting(QCompleter::UnsortedModel);
    // Made before the box sends its first event here.
    list_ = popup();
    list_->setObjectName(QStringLiteral("AddressCompletions"));
    box.setCompleter(this);
}

bool TAddressCompleter::ListShown() const
{
    return list_->isVisible();
}

void TAddressCompleter::CloseList()
{
    if (list_->isVisible())
        list_->hide();
}

bool TAddressCompleter::eventFilter(QObject* watched, QEvent* event)
{
    // Seen before QCompleter's own handling, which would hand Enter to the
    // box, where no capture starts. (The window's Enter shortcut usually
    // takes the key first; it closes the list itself.)
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CloseList();
            emit EnterPressed();
            return true;
        }
    }
    return QCompleter::eventFilter(watched, event);
}
