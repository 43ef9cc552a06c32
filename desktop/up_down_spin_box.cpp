#include "up_down_spin_box.h"

#include <QLineEdit>

TUpDownSpinBox::TUpDownSpinBox(QWidget* parent) : QSpinBox(parent)
{
    setGroupSeparatorShown(false);
    setRange(1, 32767);
}

QString TUpDownSpinBox::Text() const
{
    return lineEdit()->text();
}

QValidator::State TUpDownSpinBox::validate(QString& input, int& pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    // Intermediate rather than Invalid: the text stays as typed, and the box
    // falls back to its position when it is left.
    return state == QValidator::Invalid ? QValidator::Intermediate : state;
}
