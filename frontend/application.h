#pragma once

#include <QApplication>
#include <QString>

#include <functional>

// The application object of both programs, and their one error boundary: an
// error (a CaptureError or any other std::exception) that leaves an event
// handler is caught where the event was dispatched, shown once through
// ShowApplicationError, and the event loop goes on with the next event.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Replaces the way ShowApplicationError shows its text; an empty function
// restores the default, a modal box with the application's title as its
// caption (QGuiApplication::applicationDisplayName), the error icon and one
// OK button.
void SetApplicationErrorPresenter(std::function<void(const QString& text)> presenter);

// The program's window, whose boxes the application error box is one of: the
// box opens over it (over the dialog open on it, when there is one), modal,
// centred on it and with its icon. Without one, the box has no owner.
void SetApplicationWindow(QWidget* window);

// Shows the text of an error that left a handler, with FailureText's full
// stop, through the installed presenter.
void ShowApplicationError(const QString& text);
