/*
 * Finds the help number for a control by walking up its parents, then has the router show the
 * popup at the control that carries the number. F1 starts from the focused control; "What's This?"
 * events come through a filter on the whole application, which acts only on widgets of this
 * window.
 */
#include "help/context_help.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QWhatsThis>

#include "help/help_router.h"

namespace {

bool HasWindowOfItsOwn(const QWidget* control)
{
    return !qobject_cast<const QLabel*>(control) && !qobject_cast<const QToolButton*>(control);
}

}  // namespace

std::optional<HelpContext> FindHelpContext(QWidget* control)
{
    QWidget* current = control;
    // The number is sought from the container on, so a "helpContext" set on a label itself is
    // passed over, unless the label is a window.
    while (current && !HasWindowOfItsOwn(current) && !current->isWindow())
        current = current->parentWidget();
    for (; current; current = current->parentWidget()) {
        // A property that was never set reads as 0, the same as no number.
        const int number = current->property("helpContext").toInt();
        if (number != 0)
            return HelpContext{current, number};
        if (current->isWindow())
            break;
    }
    return std::nullopt;
}

TContextHelp::TContextHelp(QWidget& window, THelpRouter& router) : QObject(&window), window_(window), router_(router)
{
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), &window);
    connect(f1, &QShortcut::activated, this, [this] {
        QWidget* focused = QApplication::focusWidget();
        // The focus may lie in another window of the program, whose controls are not answered for
        // here.
        if (focused && focused->window() == &window_)
            ShowFor(focused);
    });
    auto* whatsThis = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1), &window);
    connect(whatsThis, &QShortcut::activated, this, [] { QWhatsThis::enterWhatsThisMode(); });
    // "What's This?" clicks reach the control clicked, whichever it is.
    qApp->installEventFilter(this);
}

TContextHelp::~TContextHelp()
{
    qApp->removeEventFilter(this);
}

void TContextHelp::ShowFor(QWidget* control)
{
    const std::optional<HelpContext> context = FindHelpContext(control);
    if (!context)
        return;
    // The position comes first, because ContextPopup uses it up.
    router_.SetPopupPosition(context->control->mapToGlobal(QPoint(0, 0)));
    router_.ContextPopup(context->number);
}

bool TContextHelp::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::WhatsThis && type != QEvent::QueryWhatsThis)
        return false;
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control || control->window() != &window_)
        return false;
    // Answered here for the control and its containers at once, so the
    // event goes no further.
    if (type == QEvent::QueryWhatsThis) {
        // Accepting tells Qt that the control has help to offer. The same search decides here and
        // in ShowFor, so the two agree.
        event->setAccepted(FindHelpContext(control).has_value());
        return true;
    }
    event->accept();
    ShowFor(control);
    // Once the click that chose the control has been handled: the mode's
    // own handler is still on the stack.
    QTimer::singleShot(0, this, [] { QWhatsThis::leaveWhatsThisMode(); });
    return true;
}
