#pragma once

#include <QCompleter>

class QAbstractItemView;
class QComboBox;

// The address box's history offered while the user types: the entries that
// hold the typed text (letter case aside), in the history's own order, in a
// list below the box. Nothing is filled in by itself: only choosing an entry
// (the arrow keys, a click) puts it into the box. Enter while the list shows
// closes it and reports EnterPressed, the box holding the typed text or the
// entry chosen.
class TAddressCompleter final : public QCompleter {
    Q_OBJECT
public:
    // Becomes box's completer, over its own list.
    explicit TAddressCompleter(QComboBox& box);

    bool ListShown() const;
    void CloseList();

signals:
    void EnterPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* list_ = nullptr;  // the popup, owned by QCompleter
};
