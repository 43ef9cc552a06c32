#pragma once

#include <QSpinBox>

// An edit box with its up-down, as one control: the object name is the edit
// box's, the property "upDownName" the up-down's. The up-down's position (the
// spin box's value) is what a capture reads. As in an edit box, any text may
// be typed; a text that is not a number in range leaves the position as it
// was and is put back to it when the box is left. Numbers show no group
// separator.
class TUpDownSpinBox final : public QSpinBox {
    Q_OBJECT
public:
    explicit TUpDownSpinBox(QWidget* parent = nullptr);

    // The text as typed, before the box puts it back to its position.
    QString Text() const;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
};
