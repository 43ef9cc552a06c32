#pragma once

#include <QLabel>
#include <QPoint>
#include <QString>

// The popup of context help: a short text in a small framed window whose
// top-left corner lies at the given point of the screen (moved only as far
// as needed to stay on the screen). A click anywhere or a key closes it, and
// it deletes itself when closed. One at a time: showing one closes the last.
class THelpPopup final : public QLabel {
    Q_OBJECT
public:
    static THelpPopup* Show(const QString& text, const QPoint& topLeft, QWidget* owner);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    THelpPopup(const QString& text, QWidget* owner);
};
