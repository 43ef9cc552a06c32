#include "frontend/application.h"

#include <QMessageBox>
#include <QPointer>

#include <exception>
#include <utility>

#include "frontend/failure_texts.h"
#include "frontend/message_kind.h"

namespace {

std::function<void(const QString&)>& Presenter()
{
    static std::function<void(const QString&)> presenter;
    return presenter;
}

QPointer<QWidget>& ApplicationWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// A box owned by nothing is placed by the window manager, at the screen's
// centre, and is transient for a hidden window of Qt's own.
QWidget* BoxOwner()
{
    QWidget* window = ApplicationWindow();
    if (!window || !window->isVisible())
        return nullptr;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    return window;
}

void ShowErrorBox(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    BoxOwner());
    box.exec();
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowApplicationError(ExceptionText(error));
    }
    return false;
}

void SetApplicationWindow(QWidget* window)
{
    ApplicationWindow() = window;
}

void SetApplicationErrorPresenter(std::function<void(const QString& text)> presenter)
{
    Presenter() = std::move(presenter);
}

void ShowApplicationError(const QString& text)
{
    const QString shown = FailureText(text);
    // A copy: the presenter may install another one while its box is open.
    const std::function<void(const QString&)> presenter = Presenter();
    if (presenter)
        presenter(shown);
    else
        ShowErrorBox(shown);
}
