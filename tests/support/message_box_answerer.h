#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

// Answers every message box that opens while it lives, as a user would: it
// records the box's caption, text, icon and standard buttons, then presses OK
// (or the box's only button). After the deadline it closes whatever modal window is
// still open and says so, so a box nobody answers fails the test instead of
// hanging it.
class MessageBoxAnswerer : public QObject {
public:
    struct Box {
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
    };

    explicit MessageBoxAnswerer(int deadlineMs = 60000);

    const std::vector<Box>& Boxes() const { return boxes_; }
    bool TimedOut() const { return timedOut_; }

private:
    void Look();
    void GiveUp();

    QTimer poll_;
    QTimer deadline_;
    std::vector<Box> boxes_;
    bool timedOut_ = false;
};
