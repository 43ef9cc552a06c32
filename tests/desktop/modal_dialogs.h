#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QWindow>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

// What a modal dialog showed when it appeared.
struct SeenDialog {
    QString className;  // "QMessageBox", "QFileDialog"
    QString title;
    QString text;  // a message box's text; a file dialog's file name box
    int icon = 0;  // a message box's QMessageBox::Icon
    QString state;  // what the probe told when the dialog appeared
    // Where it appeared: the window it is transient for, its frame and its
    // icon, font family, and a file dialog's selected name filter.
    QPointer<QWindow> transientParent;
    QRect frame;
    QImage windowIcon;
    QString fontFamily;
    QString nameFilter;
};

// Answers the modal dialogs that appear while it lives, one after another:
// a timer looks for QApplication::activeModalWidget(), records what it shows
// and gives it the next answer queued with Expect. A dialog for which no
// answer is queued fails the test and is closed all the same, so a test never
// hangs on a dialog; a test that waits for a dialog does so with a deadline.
class DialogAnswerer final : public QObject {
public:
    using Answer = std::function<void(QWidget* dialog)>;

    DialogAnswerer();
    ~DialogAnswerer() override;

    // A message box: its OK button. A file dialog: Cancel.
    static Answer PressOk();
    // A message box: the given button (QMessageBox::StandardButton).
    static Answer PressButton(int standardButton);
    static Answer Cancel();
    // A file dialog: the name typed into its file name box, then accepted.
    static Answer ChooseFile(const QString& path);

    void Expect(Answer answer = PressOk());
    // Called as each dialog appears; its text is kept with the dialog.
    void SetProbe(std::function<QString()> probe) { probe_ = std::move(probe); }

    const std::vector<SeenDialog>& Seen() const { return seen_; }
    // Runs the event loop until count dialogs have been seen and answered.
    bool WaitForDialogs(size_t count, int deadlineMs = 120000);
    size_t Unanswered() const { return answers_.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Look();

    QTimer timer_;
    std::deque<Answer> answers_;
    std::vector<SeenDialog> seen_;
    std::vector<QPointer<QWidget>> handled_;
    // The dialog answered last, and since when: one that stays open after
    // its answer is closed after a while, failing the test.
    QPointer<QWidget> lastAnswered_;
    QElapsedTimer sinceAnswer_;
    std::function<QString()> probe_;
};
