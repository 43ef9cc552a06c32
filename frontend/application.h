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

// Shows the text of an error that left a handler, with FailureText's full
// stop, through the installed presenter.
void ShowApplicationError(const QString& text);
