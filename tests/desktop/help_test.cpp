// The help book as built, the context help of the window's controls, and
// "Help" opening the table of contents.

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QListWidget>
#include <QAction>
#include <QWindow>
#include <QTreeWidget>
#include <QWhatsThis>

#include <chm_lib.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <memory>

#include "desktop/recorded_opening.h"
#include "desktop/window_fixture.h"
#include "help/help_router.h"
#include "help/popup_topics.h"
#include "support/wait_until.h"

namespace {

// PIX_HELP_FILE is a string literal that the build must define.
const QString kHelpFile = QStringLiteral(PIX_HELP_FILE);

// An object of the help file, read with chmlib itself; empty when missing.
QByteArray ReadFromHelpFile(const char* path)
{
    // The file is closed on each way out. A unique_ptr does not call its deleter on null, so a
    // failed open needs no special care.
    const std::unique_ptr<chmFile, void (*)(chmFile*)> file(chm_open(QFile::encodeName(kHelpFile).constData()),
                                                            chm_close);
    if (!file)
        return QByteArray();
    chmUnitInfo unit{};
    if (chm_resolve_object(file.get(), path, &unit) != CHM_RESOLVE_SUCCESS)
        return QByteArray();
    QByteArray bytes(static_cast<qsizetype>(unit.length), '\0');
    const LONGINT64 got = chm_retrieve_object(file.get(), &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                                              static_cast<LONGINT64>(unit.length));
    // A short read counts as missing; otherwise the rest of the buffer would be passed on as zero
    // bytes.
    return got == static_cast<LONGINT64>(unit.length) ? bytes : QByteArray();
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    // The 0 asks the server to create the name if it is not known yet. The length leaves out the
    // terminating zero. The call waits for the server's reply.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // xcb hands over replies allocated with malloc, and the caller frees them; free does nothing
    // on null.
    std::free(reply);
    return atom;
}

// The protocols the window offers its window manager (WM_PROTOCOLS).
QList<xcb_atom_t> WindowProtocols(xcb_connection_t* connection, xcb_window_t window)
{
    QList<xcb_atom_t> atoms;
    // The first 0 leaves the property in place. The last two arguments are an offset and a limit
    // in units of four bytes, so up to 32 atoms are read.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, Atom(connection, "WM_PROTOCOLS"), XCB_ATOM_ATOM, 0, 32),
        nullptr);
    if (reply) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The length is in bytes and an atom takes four: 12 bytes are three atoms. The list copies
        // them, so the reply can be freed right after.
        atoms = QList<xcb_atom_t>(values, values + xcb_get_property_value_length(reply) / 4);
        std::free(reply);
    }
    return atoms;
}

// Opens the window with the built help file and asks for help in the ways a user does: F1, "What's
// This?" and the window menu. A popup is waited for, as it need not be there when the key or click
// returns.
class HelpTest : public WindowTest {
protected:
    TPixelpressMainForm& OpenWindowWithHelp()
    {
        TPixelpressMainForm& window = OpenWindow();
        // The tests' program has no help file beside it: the window is given
        // the one built beside Pixelpress.
        Router().SetHelpFile(kHelpFile);
        return window;
    }

    // Looked up by name at each call, so the window must be open.
    THelpRouter& Router() const { return *Control<THelpRouter>("HelpRouter"); }

    // "Help" of the window menu; the book's own viewer once it shows, or
    // null.
    QWidget* ChooseHelp()
    {
        QMenu* menu = OpenWindowMenu();
        if (!menu)
            return nullptr;
        ChooseFromBottom(menu, 3);
        QWidget* viewer = nullptr;
        // The viewer is searched for again at each try, since it may not exist until the menu item
        // has done its work.
        WaitUntil(
            [&] {
                viewer = Form()->findChild<QWidget*>(QStringLiteral("HelpViewer"));
                return viewer && viewer->isVisible();
            },
            30000);
        // The wait's own result is not used. This check turns a viewer that exists but is still
        // hidden into null.
        return viewer && viewer->isVisible() ? viewer : nullptr;
    }

    // The help popup on the screen, waiting for it; null when none shows.
    static QLabel* ShownPopup(int deadlineMs = 10000)
    {
        QLabel* popup = nullptr;
        WaitUntil(
            [&] {
                // The active popup can be something else, such as a menu, so its type and name are
                // checked as well.
                popup = qobject_cast<QLabel*>(QApplication::activePopupWidget());
                return popup && popup->objectName() == QLatin1String("HelpPopup") && popup->isVisible();
            },
            deadlineMs);
        // After a timeout the pointer may still hold a label of another name, which must not be
        // returned. Tests that expect no popup pass a short deadline, because they wait it out in
        // full.
        return popup && popup->objectName() == QLatin1String("HelpPopup") ? popup : nullptr;
    }

    static void ClosePopup(QLabel* popup)
    {
        QTest::keyClick(popup, Qt::Key_Escape);
        // Waiting until no popup is left keeps a later ShownPopup from finding this one again.
        EXPECT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }, 10000));
    }

    // "What's This?" mode, then a click on the control.
    void WhatsThisClick(QWidget* control)
    {
        QWhatsThis::enterWhatsThisMode();
        ASSERT_TRUE(QWhatsThis::inWhatsThisMode());
        QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        // The click ends the mode; were it still on, the next click would be taken as a question
        // as well.
        EXPECT_TRUE(WaitUntil([] { return !QWhatsThis::inWhatsThisMode(); }, 10000)) << "the mode did not end";
    }
};

TEST_F(HelpTest, EveryHelpNumberOfTheWindowHasItsPopupTextInTheBuiltHelpFile)
{
    ASSERT_TRUE(QFileInfo(kHelpFile).isFile()) << "not built: " << kHelpFile.toStdString();
    // Read here without the window's router, so that the router's answers can be compared with it
    // below.
    const QMap<int, QString> topics = ParsePopupTopics(ReadFromHelpFile("/CSHelp.txt"));
    ASSERT_FALSE(topics.isEmpty()) << "no CSHelp.txt in the help file";

    // Every number any control of the window carries.
    TPixelpressMainForm& window = OpenWindowWithHelp();
    QSet<int> numbers;
    // The search goes through nested controls too. A control without the property gives 0 and is
    // passed over, and a number used by several controls counts once.
    for (const QWidget* control : window.findChildren<QWidget*>())
        if (const int number = control->property("helpContext").toInt())
            numbers.insert(number);
    const QSet<int> expected{100, 101, 102, 103, 104, 105, 106, 116, 126, 146, 156, 166, 176, 186, 196};
    // The sets must be equal, so a control given a new number fails here until the list above has
    // it too.
    EXPECT_EQ(numbers, expected);
    for (const int number : expected) {
        EXPECT_FALSE(topics.value(number).trimmed().isEmpty()) << "no popup text for " << number;
        // The router must give the text as parsed, with nothing trimmed or added.
        EXPECT_EQ(Router().PopupText(number), topics.value(number)) << number;
    }

    // The book: its table of contents and the pages it names.
    const QByteArray contents = ReadFromHelpFile("/contents.hhc");
    ASSERT_FALSE(contents.isEmpty());
    for (const char* page : {"/index.html", "/window.html", "/window-menu.html", "/pixcli.html"}) {
        // Paths inside the help file begin with a slash, the names in the contents do not: page +
        // 1 turns "/index.html" into "index.html".
        EXPECT_TRUE(contents.contains(QByteArray(page + 1))) << page;
        EXPECT_TRUE(ReadFromHelpFile(page).contains("<h1>")) << page;
    }
    // Pixcli's page shows its command line with examples.
    const QByteArray pixcli = ReadFromHelpFile("/pixcli.html");
    for (const char* option : {"/u=", "/i=", "/t=", "/w=", "/cf=", "/dt=", "/ti=", "/tc", "--help", "--version"})
        EXPECT_TRUE(pixcli.contains(option)) << option;
    EXPECT_TRUE(pixcli.contains("<pre>Pixcli /u="));
}

TEST_F(HelpTest, F1OnTheAddressBoxShowsItsTextAtTheBoxsTopLeftCorner)
{
    OpenWindowWithHelp();
    auto* address = Control<QComboBox>("ComboBoxAddress");
    ASSERT_NE(address, nullptr);
    // The address box has the focus as soon as the window is open, without a click; F1 then goes
    // to whatever has the focus.
    EXPECT_EQ(QApplication::focusWidget(), address);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QLabel* popup = ShownPopup();
    ASSERT_NE(popup, nullptr) << "F1 showed no popup";
    EXPECT_EQ(popup->text(), ParsePopupTopics(ReadFromHelpFile("/CSHelp.txt")).value(100));
    EXPECT_TRUE(popup->text().startsWith(QStringLiteral("Address:")));
    // The popup's position is in screen coordinates, so the corner of the box is mapped to them
    // first.
    EXPECT_EQ(popup->pos(), address->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(popup->font().pixelSize(), 11);
    ClosePopup(popup);
}

struct ContextCase {
    const char* clicked;  // the control clicked in "What's This?" mode
    int number;  // the popup's number, 0 for none
    const char* placedAt;  // the control at whose corner it shows
};

TEST_F(HelpTest, WhatsThisShowsTheNumberOfTheControlOrItsContainer)
{
    OpenWindowWithHelp();
    SetChecked("CheckBoxSave", true);
    const QMap<int, QString> topics = ParsePopupTopics(ReadFromHelpFile("/CSHelp.txt"));
    const ContextCase cases[] = {
        // A label and a file button count as their group, which has none.
        {"LabelSaveFile", 0, nullptr},
        {"SpeedButtonFile", 0, nullptr},
        {"LabelCustomWidth", 0, nullptr},
        {"LabelAddress", 0, nullptr},
        {"CheckBoxPrint", 116, "CheckBoxPrint"},
        {"RadioButtonCustom", 106, "RadioButtonCustom"},
        // The number box's own edit part has no number: the box's.
        {"EditCrop", 196, "EditCrop"},
        {"ComboBoxPrinters", 126, "ComboBoxPrinters"},
    };
    for (const ContextCase& test : cases) {
        SCOPED_TRACE(test.clicked);
        QWidget* clicked = Control<QWidget>(test.clicked);
        ASSERT_NE(clicked, nullptr);
        // The box's inner edit field is what a real click would meet, so the click goes there and
        // the number has to be found on the box around it.
        if (auto* box = qobject_cast<QSpinBox*>(clicked))
            clicked = box->findChild<QLineEdit*>();
        Activate();
        WhatsThisClick(clicked);
        if (test.number == 0) {
            // Waits the full second to see that nothing comes. These cases name no control for the
            // place, so the loop goes on before that is looked up.
            EXPECT_EQ(ShownPopup(1000), nullptr);
            continue;
        }
        QLabel* popup = ShownPopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->text(), topics.value(test.number));
        EXPECT_EQ(popup->pos(), Control<QWidget>(test.placedAt)->mapToGlobal(QPoint(0, 0)));
        ClosePopup(popup);
    }
}

// The window asks its window manager for a help button, and the message a
// window manager sends when that button is pressed starts the mode.
TEST_F(HelpTest, TitleBarHelpButtonStartsWhatsThisMode)
{
    TPixelpressMainForm& window = OpenWindowWithHelp();
    // Null unless Qt runs on X11; the test program sets the xcb platform before it creates the
    // application.
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t contextHelp = Atom(connection, "_NET_WM_CONTEXT_HELP");
    // Listing this atom among its protocols is how a window tells the manager that it can handle
    // the help button.
    EXPECT_TRUE(WindowProtocols(connection, id).contains(contextHelp));

    xcb_client_message_event_t message{};
    // A protocol message is a client message of type WM_PROTOCOLS with 32-bit values: the
    // protocol's atom first, then the time.
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = Atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = contextHelp;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window, here the program itself.
    xcb_send_event(connection, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // Requests are buffered, so without the flush the message might still be unsent while the test
    // waits for it.
    xcb_flush(connection);
    ASSERT_TRUE(WaitUntil([] { return QWhatsThis::inWhatsThisMode(); }, 10000));

    auto* print = Control<QWidget>("CheckBoxPrint");
    QTest::mouseClick(print, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_TRUE(WaitUntil([] { return !QWhatsThis::inWhatsThisMode(); }, 10000)) << "the mode did not end";
    QLabel* popup = ShownPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->text(), Router().PopupText(116));
    EXPECT_EQ(popup->pos(), print->mapToGlobal(QPoint(0, 0)));
    ClosePopup(popup);
}

TEST_F(HelpTest, WithoutAHelpFileContextHelpShowsNothingAndSaysNothing)
{
    OpenWindow();
    // Nothing is written to this path, so the router is left with a file that cannot be opened.
    Router().SetHelpFile(TempPath(QStringLiteral("missing.chm")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_EQ(ShownPopup(1000), nullptr);
    Activate();
    WhatsThisClick(Control<QWidget>("CheckBoxPrint"));
    EXPECT_EQ(ShownPopup(1000), nullptr);
    // "Help" as well.
    QMenu* menu = OpenWindowMenu();
    ASSERT_NE(menu, nullptr);
    ChooseFromBottom(menu, 3);
    // There is no event to wait for when nothing should happen, so the program is given a second
    // in which a message or viewer would appear.
    RunEventLoopFor(1000);
    // A missing help file must not raise a message box either, neither for F1 and the click nor
    // for "Help".
    EXPECT_EQ(dialogs.Seen().size(), 0u);
    for (const QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top->objectName() == QLatin1String("HelpViewer"));
}

TEST_F(HelpTest, HelpOpensTheContentsInTheDesktopsProgramForHelpFiles)
{
    // Set up before "Help" is chosen and kept to the end of the test, so the opening is recorded.
    RecordedOpening desktop;
    ASSERT_TRUE(desktop.IsReady());
    OpenWindowWithHelp();
    QMenu* menu = OpenWindowMenu();
    ASSERT_NE(menu, nullptr);
    ChooseFromBottom(menu, 3);
    // The desktop gets the absolute path of the file, whatever form the build gave it in.
    EXPECT_EQ(desktop.NextOpened(), QFileInfo(kHelpFile).absoluteFilePath());
    // Stricter than a check for visibility: with a program for help files at hand, the viewer must
    // not even have been created.
    for (const QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == QLatin1String("HelpViewer"));
}

TEST_F(HelpTest, WithoutSuchAProgramHelpOpensTheBooksOwnViewer)
{
    // A desktop that knows no program for help files.
    RecordedOpening desktop({QStringLiteral("image/png")});
    ASSERT_TRUE(desktop.IsReady());
    TPixelpressMainForm& window = OpenWindowWithHelp();
    QWidget* viewer = ChooseHelp();
    ASSERT_NE(viewer, nullptr) << "no help shown";
    auto* contents = viewer->findChild<QTreeWidget*>(QStringLiteral("HelpContents"));
    auto* page = viewer->findChild<QTextBrowser*>(QStringLiteral("HelpPage"));
    ASSERT_TRUE(contents && page);
    ASSERT_EQ(contents->topLevelItemCount(), 4);
    EXPECT_EQ(contents->topLevelItem(0)->text(0), QStringLiteral("Getting started"));
    EXPECT_EQ(contents->topLevelItem(3)->text(0), QStringLiteral("Pixcli on the command line"));
    // The viewer starts with the first entry current and that entry's page shown, though nothing
    // has been selected yet.
    EXPECT_EQ(contents->currentItem(), contents->topLevelItem(0));
    EXPECT_TRUE(page->toPlainText().contains(QStringLiteral("Getting started with Pixelpress")));

    // Another entry of the contents, and a link of the page.
    contents->setCurrentItem(contents->topLevelItem(3));
    // Making an entry current is enough to load its page, and the text is there as soon as the
    // call returns.
    EXPECT_TRUE(page->toPlainText().contains(QStringLiteral("Pixcli /u=https://example.com/ /i=example.png")));
    // The viewer takes the place of the desktop's program, so nothing may have been handed to the
    // desktop as well.
    EXPECT_TRUE(desktop.NothingOpenedFor(500));
    window.findChild<QWidget*>(QStringLiteral("HelpViewer"))->close();
}

TEST_F(HelpTest, TheBooksViewerGoesBackForwardHomeSearchesAndItsContentsFollowThePage)
{
    // As this desktop only has a program for images, "Help" ends in the book's own viewer.
    RecordedOpening desktop({QStringLiteral("image/png")});
    ASSERT_TRUE(desktop.IsReady());
    OpenWindowWithHelp();
    QWidget* viewer = ChooseHelp();
    ASSERT_NE(viewer, nullptr) << "no help shown";
    auto* contents = viewer->findChild<QTreeWidget*>(QStringLiteral("HelpContents"));
    auto* page = viewer->findChild<QTextBrowser*>(QStringLiteral("HelpPage"));
    auto* bar = viewer->findChild<QToolBar*>(QStringLiteral("HelpToolBar"));
    ASSERT_TRUE(contents && page && bar);
    viewer->activateWindow();
    // The keys below depend on the focus, which the viewer has only once its window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
    // Keys are sent to the window and not to one widget, so shortcuts and the movement of the
    // focus are tested with them.
    QWindow* keys = viewer->windowHandle();
    const auto shown = [&] { return page->source().path(); };
    // An empty name stands for no current entry, so a comparison fails instead of reading through
    // null.
    const auto current = [&] { return contents->currentItem() ? contents->currentItem()->text(0) : QString(); };
    const auto action = [&](const char* name) { return viewer->findChild<QAction*>(QString::fromLatin1(name)); };
    ASSERT_EQ(shown(), QStringLiteral("/index.html"));
    // One page has been shown, so there is nothing to go back or forward to.
    EXPECT_FALSE(action("HelpBack")->isEnabled());
    EXPECT_FALSE(action("HelpForward")->isEnabled());

    // A link of the page, by keyboard: the contents follow it.
    page->setFocus(Qt::OtherFocusReason);
    // Tab moves to the page's first link and Return follows it. The first link of index.html must
    // therefore lead to window.html.
    PressKey(keys, Qt::Key_Tab);
    PressKey(keys, Qt::Key_Return);
    // The steps through the history below start from this page, so the test stops if it was not
    // reached.
    ASSERT_TRUE(WaitUntil([&] { return shown() == QLatin1String("/window.html"); }, 10000)) << shown().toStdString();
    EXPECT_EQ(current(), QStringLiteral("The window and its controls"));
    EXPECT_TRUE(action("HelpBack")->isEnabled());

    PressKey(keys, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(shown(), QStringLiteral("/index.html"));
    EXPECT_EQ(current(), QStringLiteral("Getting started"));
    // Going back is what makes forward possible; it was disabled at the start.
    EXPECT_TRUE(action("HelpForward")->isEnabled());
    PressKey(keys, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(shown(), QStringLiteral("/window.html"));
    EXPECT_EQ(current(), QStringLiteral("The window and its controls"));

    // Home, with the mouse on the tool bar.
    contents->setCurrentItem(contents->topLevelItem(3));
    EXPECT_EQ(shown(), QStringLiteral("/pixcli.html"));
    // The tool bar makes the button for an action itself, so it is asked for it; null means the
    // action is not on the bar.
    QWidget* home = bar->widgetForAction(action("HelpHome"));
    ASSERT_NE(home, nullptr);
    QTest::mouseClick(home, Qt::LeftButton);
    EXPECT_EQ(shown(), QStringLiteral("/index.html"));
    EXPECT_EQ(current(), QStringLiteral("Getting started"));

    // Ctrl+F, words, Enter: the pages that hold them all, the first shown.
    PressKey(keys, Qt::Key_F, Qt::ControlModifier);
    auto* search = viewer->findChild<QLineEdit*>(QStringLiteral("HelpSearch"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), search);
    // Ctrl+A selects the words of the last search so that typing replaces them. The focus must
    // already be in the search box, where it stays from one search to the next. The found titles
    // are read right after Return, so the search has to be done by then.
    const auto foundFor = [&](const QString& words) {
        PressKey(keys, Qt::Key_A, Qt::ControlModifier);
        TypeKeys(keys, words);
        PressKey(keys, Qt::Key_Return);
        QStringList found;
        // The list is looked up at each search; if it is missing, the result is empty and the
        // check below fails.
        auto* list = viewer->findChild<QListWidget*>(QStringLiteral("HelpFound"));
        for (int row = 0; list && row < list->count(); ++row)
            found << list->item(row)->text();
        EXPECT_TRUE(list && list->isVisible());
        return found;
    };
    EXPECT_EQ(foundFor(QStringLiteral("exit code")), QStringList{"Pixcli on the command line"});
    EXPECT_EQ(shown(), QStringLiteral("/pixcli.html"));
    EXPECT_EQ(current(), QStringLiteral("Pixcli on the command line"));
    // The page opens with the first match selected. It may be written in another case than the
    // word searched for.
    EXPECT_TRUE(page->textCursor().selectedText().compare(QStringLiteral("exit"), Qt::CaseInsensitive) == 0)
        << page->textCursor().selectedText().toStdString();
    // The case of the words does not matter, and they need not stand together. Two pages hold the
    // three words, and the first of them is shown.
    EXPECT_EQ(foundFor(QStringLiteral("F10 home PAGE")),
              (QStringList{"Getting started", "Window menu, help and keys"}));
    EXPECT_EQ(shown(), QStringLiteral("/index.html"));
    EXPECT_EQ(foundFor(QStringLiteral("zebra")).size(), 1);  // the line that says nothing was found
    // A search without a match leaves the page that was there before.
    EXPECT_EQ(shown(), QStringLiteral("/index.html"));

    // F1 in the viewer shows nothing.
    page->setFocus(Qt::OtherFocusReason);
    PressKey(keys, Qt::Key_F1);
    EXPECT_EQ(ShownPopup(1000), nullptr);
    // Nothing in the whole tour may have raised a message, the search without a match included.
    EXPECT_TRUE(dialogs.Seen().empty());
    EXPECT_TRUE(desktop.NothingOpenedFor(300));
    viewer->close();
}

}  // namespace
