/*
 * Runs the main window for the desktop tests and drives it with simulated mouse and keyboard
 * input. A test opens the window, acts on controls by object name, and waits for dialogs or for
 * the idle state, which is worked out from what the window shows. Engine process ids are gathered
 * while a window lives, so that TearDown can check that those processes and their profile folders
 * go away after it. Settings are kept under a folder of the fixture's own.
 */
#include "desktop/window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "browser/engine/chromium_process.h"
#include "support/engine_fixture.h"
#include "support/wait_until.h"

// The colour changes between rows 99 and 100 and the page is 1500 pixels high, so a capture's
// pixels tell which part of the page it holds.
const QByteArray kBandedPage = "<!DOCTYPE html><html><body style=\"margin:0\">"
                               "<div style=\"height:100px;background:#0000ff\"></div>"
                               "<div style=\"height:1400px;background:#ff0000\"></div></body></html>";

const QByteArray kSlowPage = "<!DOCTYPE html><html><body style=\"margin:0;background:#00ff00\">"
                             "<div style=\"height:300px\">slow</div><img src=\"/never.png\"></body></html>";

// Set before a window exists, so that the settings path already lies in the fixture's folder when
// the first one is built.
WindowTest::WindowTest()
{
    qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toLocal8Bit());
}

// An earlier window should go through CloseWindow first; assigning over it would destroy it
// without recording its engine. The probe checks form_ because a dialog may be seen when there is
// no window.
TPixelpressMainForm& WindowTest::OpenWindow(bool startedWithArguments)
{
    form_ = std::make_unique<TPixelpressMainForm>(startedWithArguments);
    form_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get(), 30000));
    Activate();
    dialogs.SetProbe([this] { return form_ ? WindowState() : QStringLiteral("closed"); });
    return *form_;
}

void WindowTest::Activate()
{
    if (QApplication::activeWindow() == form_.get())
        return;
    form_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get(), 30000));
}

TWebBrowserActiveX& WindowTest::Browser() const
{
    return *form_->findChild<TWebBrowserActiveX*>(QStringLiteral("WebBrowser"));
}

// Has to run while the engine is alive, as its id cannot be asked for later. Without a window or a
// running engine it does nothing, and recording the same id again adds nothing.
void WindowTest::TrackEngine()
{
    auto* browser = form_ ? form_->findChild<TWebBrowserActiveX*>(QStringLiteral("WebBrowser")) : nullptr;
    if (browser && browser->EngineProcessId() > 0)
        engines_.insert(browser->EngineProcessId());
}

// Does nothing when no window is open, so TearDown can call it after a test that closed its own.
// The form is destroyed even if it refused to close.
void WindowTest::CloseWindow()
{
    if (!form_)
        return;
    TrackEngine();
    form_->close();
    // The window lets its engine go on the next turn of the event loop.
    RunEventLoopFor(50);
    form_.reset();
}

// Call it with the window closed, since closing writes the settings again.
void WindowTest::ForgetSettings()
{
    QDir(dir_.filePath(QStringLiteral("config"))).removeRecursively();
}

void WindowTest::TearDown()
{
    CloseWindow();
    // The recorded process id is also used as the id of the engine's process group, so helper
    // processes in that group count as well.
    for (const qint64 group : engines_) {
        EXPECT_TRUE(WaitUntil([group] { return LiveProcessesInGroup(group) == 0; }, 30000))
            << "engine process group " << group << " outlived its window";
    }
    EXPECT_TRUE(WaitUntil([] { return OwnProfileFolders().isEmpty(); }, 30000))
        << OwnProfileFolders().join(", ").toStdString();
}

void WindowTest::Click(const char* name)
{
    auto* button = Control<QAbstractButton>(name);
    ASSERT_NE(button, nullptr);
    // Near the left edge: a check box or radio button answers only on its
    // mark and its text.
    const QPoint point = qobject_cast<QPushButton*>(button) ? button->rect().center() : QPoint(6, button->height() / 2);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, point);
}

// Replaces the old text: select all, delete, type. The keys go to the widget that holds the focus,
// which may be a proxy of the named one, and that needs an active window.
void WindowTest::TypeInto(const char* name, const QString& text)
{
    auto* box = Control<QWidget>(name);
    ASSERT_NE(box, nullptr);
    Activate();
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QTest::keyClicks(QApplication::focusWidget(), text);
}

void WindowTest::SetChecked(const char* name, bool checked)
{
    auto* button = Control<QAbstractButton>(name);
    ASSERT_NE(button, nullptr);
    if (button->isChecked() != checked)
        Click(name);
    // Fails if the click had no effect, as with a disabled box or when a chosen radio button is
    // asked to be off.
    ASSERT_EQ(button->isChecked(), checked) << name;
}

void WindowTest::SaveCapture(const QString& address, const QString& file)
{
    TypeInto("ComboBoxAddress", address);
    SetChecked("CheckBoxSave", true);
    TypeInto("EditFile", file);
    // Seen() keeps growing during a test, so the box of this capture is the one at the old size.
    const size_t before = dialogs.Seen().size();
    dialogs.Expect();
    Click("ButtonLoad");
    ASSERT_TRUE(dialogs.WaitForDialogs(before + 1));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(dialogs.Seen()[before].title, QStringLiteral("Information"));
    TrackEngine();
}

void WindowTest::TypeKeys(QWindow* window, const QString& text)
{
    for (const QChar c : text) {
        // The cast to char below holds for ASCII only; an "é" (233) stops the typing there.
        ASSERT_LT(c.unicode(), 128) << "not a key";
        QTest::keyClick(window, char(c.unicode()));
    }
}

void WindowTest::PressKey(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(window, key, modifiers);
}

QMenu* WindowTest::OpenPopupMenu()
{
    QMenu* menu = nullptr;
    WaitUntil(
        [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        },
        10000);
    return menu;
}

QMenu* WindowTest::OpenWindowMenu()
{
    // With no window manager, the activation a closed box hands back can
    // come after the window already looked active, and take the key with it:
    // a key that opened nothing is pressed again once the window is active.
    QMenu* menu = nullptr;
    bool shown = false;
    // At most five tries of two seconds each, besides the time activation takes.
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        Activate();
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : form_.get(), Qt::Key_F10);
        shown = WaitUntil(
            [&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu && menu->isVisible();
            },
            2000);
    }
    // Another menu that happens to be open gives null too.
    return shown && menu->objectName() == QLatin1String("WindowMenu") ? menu : nullptr;
}

// The first Up lands on the last entry, so 1 chooses the last and 2 the one above it.
void WindowTest::ChooseFromBottom(QMenu* menu, int stepsUp)
{
    for (int i = 0; i < stepsUp; ++i)
        QTest::keyClick(menu, Qt::Key_Up);
    QTest::keyClick(menu, Qt::Key_Return);
}

// Needs an open window. A state that fits neither pattern is spelled out with 1 and 0 for each
// part, so a failed comparison shows which part is off; an idle window with a leftover busy cursor
// reads "mixed: load 1 cancel 0 panel 1 progress 0 busy cursor 1".
QString WindowTest::WindowState() const
{
    const bool load = form_->findChild<QPushButton*>(QStringLiteral("ButtonLoad"))->isEnabled();
    const bool cancel = form_->findChild<QPushButton*>(QStringLiteral("ButtonCancel"))->isEnabled();
    const bool panel = form_->findChild<QFrame*>(QStringLiteral("Panel"))->isEnabled();
    const bool progress = form_->findChild<QProgressBar*>(QStringLiteral("ProgressBar"))->isVisible();
    const bool busyCursor = QApplication::overrideCursor() != nullptr;
    if (load && !cancel && panel && !progress && !busyCursor)
        return QStringLiteral("idle");
    // The cursor is not looked at here, so a busy window counts as busy with or without it.
    if (!load && cancel && !panel && progress)
        return QStringLiteral("busy");
    return QStringLiteral("mixed: load %1 cancel %2 panel %3 progress %4 busy cursor %5")
        .arg(load)
        .arg(cancel)
        .arg(panel)
        .arg(progress)
        .arg(busyCursor);
}

// Returns at once if the window is already idle, so wait for a sign that the work has begun, such
// as its dialog, before calling this.
bool WindowTest::WaitIdle(int deadlineMs) const
{
    return WaitUntil([this] { return WindowState() == QLatin1String("idle"); }, deadlineMs);
}
