// The window menu: its entries, how it opens in the idle and the busy
// window, and what "Options..." does before and after the first page.

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include "about_form.h"
#include "desktop/window_fixture.h"
#include "support/wait_until.h"

namespace {

class WindowMenuTest : public WindowTest {
protected:
    void SetUp() override
    {
        server.Serve(QStringLiteral("/"), kBandedPage);
        server.Serve(QStringLiteral("/slow"), kSlowPage);
        server.Hang(QStringLiteral("/never.png"));
    }

    // The window menu once it has opened, or null.
    static QMenu* OpenMenu()
    {
        QMenu* menu = OpenPopupMenu();
        return menu && menu->objectName() == QLatin1String("WindowMenu") ? menu : nullptr;
    }

    static void CloseMenu(QMenu* menu)
    {
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }, 10000));
    }

    // Each entry's text, "-" for a separator; and that no entry has a
    // shortcut key.
    static QStringList Entries(const QMenu* menu)
    {
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
        }
        return texts;
    }

    // Through the window system, as a real click comes: Qt makes the
    // context menu request from it.
    void RightClickOn(const char* name)
    {
        auto* control = Control<QWidget>(name);
        ASSERT_NE(control, nullptr);
        QWidget* window = control->window();
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier,
                          control->mapTo(window, QPoint(2, 2)));
    }

    void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Activate();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }

    // An answer for the about box: closes it with OK.
    DialogAnswerer::Answer CloseAboutBox(bool* seen)
    {
        return [seen](QWidget* dialog) {
            *seen = qobject_cast<TAboutForm*>(dialog) != nullptr;
            if (auto* box = qobject_cast<QDialog*>(dialog))
                box->accept();
        };
    }
};

const QStringList kOwnEntries{QStringLiteral("Close\tAlt+F4")};
const QStringList kAppended{QStringLiteral("-"),    QStringLiteral("Options..."), QStringLiteral("-"),
                            QStringLiteral("Help"), QStringLiteral("Home Page"),  QStringLiteral("About...")};

TEST_F(WindowMenuTest, EntriesComeOnceAndInOrderEachTimeTheMenuOpens)
{
    OpenWindow();
    // By mouse on the window's background, then by keyboard.
    RightClickOn("Panel");
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr) << "the right mouse button opened no window menu";
    EXPECT_EQ(Entries(menu), kOwnEntries + kAppended);
    CloseMenu(menu);

    menu = OpenWindowMenu();
    ASSERT_NE(menu, nullptr) << "F10 opened no window menu";
    EXPECT_EQ(Entries(menu), kOwnEntries + kAppended);
    CloseMenu(menu);

    // Buttons, check boxes and the status bar have no menu of their own.
    for (const char* name : {"ButtonLoad", "CheckBoxSave", "StatusBar", "LabelAddress"}) {
        RightClickOn(name);
        menu = OpenMenu();
        ASSERT_NE(menu, nullptr) << name;
        EXPECT_EQ(Entries(menu), kOwnEntries + kAppended) << name;
        CloseMenu(menu);
    }

    // The text boxes keep their own menu.
    RightClickOn("ComboBoxAddress");
    QMenu* editMenu = OpenPopupMenu();
    ASSERT_NE(editMenu, nullptr);
    EXPECT_NE(editMenu->objectName(), QStringLiteral("WindowMenu"));
    QTest::keyClick(editMenu, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }, 10000));
}

TEST_F(WindowMenuTest, ReachableWhileBusyByMouseAndKeyboard)
{
    OpenWindow();
    TypeInto("ComboBoxAddress", server.Url("/slow"));
    SetChecked("CheckBoxSave", true);
    TypeInto("EditFile", TempPath(QStringLiteral("slow.png")));
    Click("ButtonLoad");
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount(QStringLiteral("/never.png")) > 0; }, 60000));
    ASSERT_EQ(WindowState(), QStringLiteral("busy"));
    TrackEngine();

    // On the disabled options panel.
    RightClickOn("GroupBoxSize");
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr) << "no window menu on the disabled panel";
    EXPECT_EQ(Entries(menu), kOwnEntries + kAppended);
    CloseMenu(menu);

    for (const QKeyCombination key : {QKeyCombination(Qt::Key_F10), QKeyCombination(Qt::AltModifier, Qt::Key_Space)}) {
        PressKey(key.key(), key.keyboardModifiers());
        menu = OpenMenu();
        ASSERT_NE(menu, nullptr) << "key " << QKeySequence(key).toString().toStdString();
        EXPECT_EQ(Entries(menu), kOwnEntries + kAppended);
        CloseMenu(menu);
    }

    // An entry chosen by keyboard runs while the capture goes on.
    bool aboutSeen = false;
    dialogs.Expect(CloseAboutBox(&aboutSeen));
    menu = OpenWindowMenu();
    ASSERT_NE(menu, nullptr);
    ChooseFromBottom(menu, 1);
    ASSERT_TRUE(dialogs.WaitForDialogs(1));
    EXPECT_TRUE(aboutSeen);
    EXPECT_EQ(dialogs.Seen().back().state, QStringLiteral("busy"));
    EXPECT_EQ(WindowState(), QStringLiteral("busy"));

    Click("ButtonCancel");
    EXPECT_EQ(WindowState(), QStringLiteral("idle"));
}

TEST_F(WindowMenuTest, OptionsAsksForTheEnginesDialogOnlyOnceAPageHasLoaded)
{
    OpenWindow();
    // The request alone is what this test looks at: the dialog that answers
    // it is tried on its own.
    QObject::disconnect(&Browser(), &TWebBrowserActiveX::OptionsDialogRequested, nullptr, nullptr);
    QSignalSpy asked(&Browser(), &TWebBrowserActiveX::OptionsDialogRequested);
    auto* options = Control<QAction>("PopupOptions");
    ASSERT_NE(options, nullptr);

    // Right after the start: nothing happens.
    QMenu* menu = OpenWindowMenu();
    ASSERT_NE(menu, nullptr);
    ChooseFromBottom(menu, 4);
    RunEventLoopFor(500);
    EXPECT_EQ(asked.count(), 0);
    EXPECT_EQ(WindowState(), QStringLiteral("idle"));

    // After a first capture: the engine's options dialog is asked for.
    TypeInto("ComboBoxAddress", server.Url("/"));
    SetChecked("CheckBoxSave", true);
    TypeInto("EditFile", TempPath(QStringLiteral("page.png")));
    dialogs.Expect();
    Click("ButtonLoad");
    ASSERT_TRUE(dialogs.WaitForDialogs(1));
    ASSERT_TRUE(WaitIdle());
    TrackEngine();
    menu = OpenWindowMenu();
    ASSERT_NE(menu, nullptr);
    ChooseFromBottom(menu, 4);
    EXPECT_TRUE(WaitUntil([&] { return asked.count() == 1; }, 10000));
    options->trigger();
    EXPECT_EQ(asked.count(), 2);
}

}  // namespace
