#pragma once

#include <QObject>

#include <optional>

class THelpRouter;
class QWidget;

// The control whose help number applies to `control`, and that number: the
// control's own "helpContext" property when it is not 0, else its
// container's, and so on up to the window. Controls without a window of
// their own (labels, the flat file buttons) count as their container.
struct HelpContext {
    QWidget* control = nullptr;
    int number = 0;
};
std::optional<HelpContext> FindHelpContext(QWidget* control);

// Context help of one window: F1 for the control with the focus, and
// "What's This?" mode (Shift+F1, or the title bar's help button where the
// window manager shows one) for the control clicked next. The popup text of
// the control's number goes to the help router, placed at the top-left
// corner of the control that carries the number; without a number nothing
// is shown.
class TContextHelp final : public QObject {
    Q_OBJECT
public:
    TContextHelp(QWidget& window, THelpRouter& router);
    ~TContextHelp() override;

    // Help for the control: its popup, or nothing.
    void ShowFor(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    THelpRouter& router_;
};
