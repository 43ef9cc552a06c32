/*
 * Shows a short text as a popup window sized to its wrapped lines. Show closes the popup still
 * open, builds the new one, shifts it onto the screen and remembers it in a guarded pointer that
 * turns null when the popup deletes itself.
 */
#include "help/help_popup.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QToolTip>

#include "frontend/text_font.h"

namespace {

// Wide enough for a sentence or two per line, as help popups are.
constexpr int kTextWidth = 320;
constexpr int kMargin = 6;

QPointer<THelpPopup>& Current()
{
    static QPointer<THelpPopup> current;
    return current;
}

}  // namespace

THelpPopup::THelpPopup(const QString& text, QWidget* owner) : QLabel(owner, Qt::Popup)
{
    setObjectName(QStringLiteral("HelpPopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    // "MS Sans Serif, 8", in the colours of the desktop's tool tips.
    setFont(MsSansSerifFont(8, 96, QFont::Normal));
    setPalette(QToolTip::palette());
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMargin(kMargin);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(text);
    setFixedWidth(kTextWidth + 2 * kMargin + 2 * frameWidth());
    // Comes last, as the height depends on the text, font, margin and width set above.
    setFixedHeight(heightForWidth(width()));
}

THelpPopup* THelpPopup::Show(const QString& text, const QPoint& topLeft, QWidget* owner)
{
    if (Current())
        Current()->close();
    auto* popup = new THelpPopup(text, owner);
    QPoint place = topLeft;
    if (const QScreen* screen = QGuiApplication::screenAt(topLeft)) {
        const QRect area = screen->availableGeometry();
        // QRect's right() is the last column inside, hence the + 1: with columns 0 to 1919 and a
        // popup 334 wide, x = 1800 becomes 1920 - 334 = 1586. The outer max wins when the popup is
        // larger than the screen, so the start of the text stays visible.
        place.setX(std::max(area.left(), std::min(place.x(), area.right() + 1 - popup->width())));
        place.setY(std::max(area.top(), std::min(place.y(), area.bottom() + 1 - popup->height())));
    }
    popup->move(place);
    popup->show();
    Current() = popup;
    return popup;
}

void THelpPopup::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    close();
}
