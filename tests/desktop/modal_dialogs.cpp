/*
 * Answers the modal dialogs of this process from a 20 ms timer and keeps a record of each showing.
 * Look finds the active modal widget, records it in seen_, takes the front answer off answers_ and
 * posts it to the event loop, so that the dialog's own nested loop runs it. handled_ keeps one
 * showing from being answered twice, and eventFilter drops the entry when the dialog hides. Expect
 * has to come before the action that opens a dialog, because a dialog that meets an empty queue
 * fails the test.
 */
#include "desktop/modal_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "support/wait_until.h"

DialogAnswerer::DialogAnswerer()
{
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &DialogAnswerer::Look);
    timer_.start();
}

DialogAnswerer::~DialogAnswerer()
{
    EXPECT_TRUE(answers_.empty()) << answers_.size() << " expected dialog(s) never appeared";
}

DialogAnswerer::Answer DialogAnswerer::PressOk()
{
    return [](QWidget* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            // button() gives null when the box has no OK button. The default button is pressed
            // then, and with neither of them the dialog is rejected below.
            if (!ok)
                ok = box->defaultButton();
            if (ok) {
                ok->click();
                return;
            }
        }
        if (auto* other = qobject_cast<QDialog*>(dialog))
            other->reject();
    };
}

DialogAnswerer::Answer DialogAnswerer::PressButton(int standardButton)
{
    return [standardButton](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr) << "not a message box";
        QAbstractButton* button = box->button(QMessageBox::StandardButton(standardButton));
        ASSERT_NE(button, nullptr) << "no such button";
        button->click();
    };
}

DialogAnswerer::Answer DialogAnswerer::Cancel()
{
    return [](QWidget* dialog) {
        if (auto* other = qobject_cast<QDialog*>(dialog))
            other->reject();
    };
}

DialogAnswerer::Answer DialogAnswerer::ChooseFile(const QString& path)
{
    return [path](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr) << "not a file dialog";
        // Typed, as a user does: selectFile leaves a focused name box alone.
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr) << "no file name box";
        name->setText(path);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        // The direct connection runs it inside this call, which may last as long as a nested
        // overwrite question.
        QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
    };
}

void DialogAnswerer::Expect(Answer answer)
{
    answers_.push_back(std::move(answer));
}

bool DialogAnswerer::WaitForDialogs(size_t count, int deadlineMs)
{
    // The count alone is not enough, as Look records a dialog before its answer has run. The count
    // is a total since construction, so callers pass a sum such as before + 1.
    return WaitUntil([&] { return seen_.size() >= count && !QApplication::activeModalWidget(); }, deadlineMs);
}

void DialogAnswerer::Look()
{
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible())
        return;
    if (dialog == lastAnswered_ && sinceAnswer_.elapsed() > 15000) {
        ADD_FAILURE() << "dialog \"" << dialog->windowTitle().toStdString() << "\" stayed open after its answer";
        Cancel()(dialog);
        // Forgotten here, so that the next ticks do not report the same dialog again.
        lastAnswered_ = nullptr;
        return;
    }
    // The QPointers turn null when a dialog is deleted, so a new dialog at the same address is not
    // taken for an old one.
    for (const QPointer<QWidget>& done : handled_)
        if (done == dialog)
            return;
    handled_.emplace_back(dialog);
    dialog->installEventFilter(this);

    SeenDialog seen;
    seen.className = QString::fromLatin1(dialog->metaObject()->className());
    seen.title = dialog->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        seen.text = box->text();
        seen.icon = int(box->icon());
    } else if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        seen.text = name->text();
    }
    if (QWindow* window = dialog->windowHandle())
        seen.transientParent = window->transientParent();
    seen.frame = dialog->frameGeometry();
    seen.windowIcon = dialog->windowIcon().pixmap(32, 32).toImage();
    seen.fontFamily = dialog->font().family();
    if (auto* files = qobject_cast<QFileDialog*>(dialog))
        seen.nameFilter = files->selectedNameFilter();
    if (probe_)
        seen.state = probe_();
    seen_.push_back(seen);

    if (answers_.empty()) {
        lastAnswered_ = dialog;
        sinceAnswer_.start();
        ADD_FAILURE() << "unexpected dialog \"" << seen.title.toStdString() << "\": " << seen.text.toStdString();
        QTimer::singleShot(0, dialog, [dialog] { Cancel()(dialog); });
        return;
    }
    // Taken off the queue before it runs, so that a dialog opened by this answer gets the next
    // one.
    const Answer answer = std::move(answers_.front());
    answers_.pop_front();
    lastAnswered_ = dialog;
    sinceAnswer_.start();
    // From a timer of its own: an answer may open a dialog in turn (a file
    // dialog asking before it overwrites), and this timer must stay free to
    // look for it.
    QTimer::singleShot(0, dialog, [answer, dialog] { answer(dialog); });
}

// A dialog that has been closed may come again (the window reuses its file
// dialogs): each showing is a dialog of its own.
bool DialogAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide) {
        // Entries of deleted dialogs are swept out along with the hidden one.
        std::erase_if(handled_, [watched](const QPointer<QWidget>& done) { return !done || done == watched; });
        if (lastAnswered_ == watched)
            lastAnswered_ = nullptr;
        watched->removeEventFilter(this);
    }
    return false;
}
