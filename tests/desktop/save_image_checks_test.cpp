/*
 * Drives the main window through "Save Image" and the file buttons, and checks the dialogs, the
 * address history and the file name boxes that result. Captures go to a local port where nothing
 * listens, so they end in a navigation error, yet the history and the thumbnail name are already
 * filled in by then. Answers are queued on dialogs before the click that opens a dialog, and the
 * test then waits for the total number seen to grow.
 */
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "desktop/window_fixture.h"
#include "support/wait_until.h"

namespace {

const QString kNothingToDo = QStringLiteral(
    "All options \"Save as Image\", \"Create Thumbnail\" and \"Print Image\" are unchecked! Please "
    "specify what do you want to do with the image.");

class SaveImageTest : public WindowTest {
protected:
    // An address where nothing answers: a capture of it ends at once with
    // the navigation error dialog.
    QString DeadAddress(const QString& path = QString()) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(closedPort_).arg(path);
    }
    // Presses "Save Image" for a capture that fails to navigate, answering
    // its error dialog, and waits until the window is idle again.
    void CaptureFailing()
    {
        const size_t before = dialogs.Seen().size();
        // Queued before the click, since the dialog may need its answer before Click returns.
        dialogs.Expect();
        Click("ButtonLoad");
        ASSERT_TRUE(dialogs.WaitForDialogs(before + 1));
        // The start of the text tells the navigation error from the messages of the checks, such
        // as "Please enter a Web Address!", which would mean that no capture was tried.
        EXPECT_TRUE(dialogs.Seen().back().text.startsWith(QStringLiteral("Address ")))
            << dialogs.Seen().back().text.toStdString();
        EXPECT_TRUE(WaitIdle());
    }
    QStringList History() const
    {
        auto* box = Control<QComboBox>("ComboBoxAddress");
        QStringList entries;
        for (int i = 0; i < box->count(); ++i)
            entries << box->itemText(i);
        return entries;
    }

    // Chosen once for each test, so that an address built again later in the test equals the one
    // in the history.
    quint16 closedPort_ = TestHttpServer::ClosedPort();
};

struct CheckCase {
    const char* description;
    QString address;
    // Clicked in this order. A box named twice is switched on and off again, as "CheckBoxSave" is
    // around "CheckBoxClipboard".
    std::vector<const char*> clicks;
    QString file;
    QString title;
    QString text;
    const char* focus;  // where the focus is after the dialog
};

TEST_F(SaveImageTest, ChecksRunInTheirOrderAndLeaveTheWindowIdle)
{
    const std::vector<CheckCase> cases = {
        {"empty address comes first",
         "",
         {"CheckBoxSave"},
         "",
         "Error",
         "Please enter a Web Address!",
         "ComboBoxAddress"},
        {"empty image file name", "x", {"CheckBoxSave"}, "", "Error", "Please enter target file name!", "EditFile"},
        {"nothing to do", "x", {}, "", "Warning", kNothingToDo, "ButtonLoad"},
        {"only Copy to Clipboard",
         "x",
         {"CheckBoxSave", "CheckBoxClipboard", "CheckBoxSave"},
         "",
         "Warning",
         kNothingToDo,
         "ButtonLoad"},
        {"only Open Image",
         "x",
         {"CheckBoxSave", "CheckBoxOpen", "CheckBoxSave"},
         "",
         "Warning",
         kNothingToDo,
         "ButtonLoad"},
    };
    for (const CheckCase& check : cases) {
        SCOPED_TRACE(check.description);
        // Each case starts from a new window without stored settings, so that boxes checked by the
        // case before do not count.
        ForgetSettings();
        OpenWindow();
        TypeInto("ComboBoxAddress", check.address);
        for (const char* name : check.clicks)
            Click(name);
        dialogs.Expect();
        const size_t before = dialogs.Seen().size();
        Click("ButtonLoad");
        ASSERT_TRUE(dialogs.WaitForDialogs(before + 1));
        const SeenDialog& seen = dialogs.Seen().back();
        EXPECT_EQ(seen.title, check.title);
        EXPECT_EQ(seen.text, check.text);
        EXPECT_EQ(seen.icon, int(check.title == "Error" ? QMessageBox::Critical : QMessageBox::Warning));
        // The state is taken twice: seen.state came from the probe while the dialog was open, and
        // WindowState() is read after it has closed.
        EXPECT_EQ(seen.state, QStringLiteral("idle"));
        EXPECT_EQ(WindowState(), QStringLiteral("idle"));
        // An address that was stopped by a check must not enter the history.
        EXPECT_TRUE(History().isEmpty());
        // The window's focus; without a window manager the window need not
        // be active again once the dialog has gone.
        QWidget* focus = Control<QWidget>(check.focus)->window()->focusWidget();
        EXPECT_EQ(focus, Control<QWidget>(check.focus)) << (focus ? focus->objectName().toStdString() : "none");
        CloseWindow();
    }
}

TEST_F(SaveImageTest, AnAddressOfBlanksIsHandedToTheBrowser)
{
    OpenWindow();
    TypeInto("ComboBoxAddress", QStringLiteral("   "));
    Click("CheckBoxSave");
    TypeInto("EditFile", TempPath(QStringLiteral("blank.png")));
    CaptureFailing();
    // Three blanks are not an empty address: they pass the first check, reach navigation and are
    // kept untrimmed in the history.
    EXPECT_EQ(History(), QStringList{QStringLiteral("   ")});
    TrackEngine();
}

TEST_F(SaveImageTest, HistoryTakesNewAddressesOnTopAndKeepsEntriesInPlace)
{
    OpenWindow();
    Click("CheckBoxSave");
    TypeInto("EditFile", TempPath(QStringLiteral("page.png")));
    TypeInto("ComboBoxAddress", DeadAddress(QStringLiteral("Pages/a.htm")));
    CaptureFailing();
    TypeInto("ComboBoxAddress", DeadAddress(QStringLiteral("pages/A.HTM")));
    CaptureFailing();
    // The second address differs from the first in letter case alone, so it counts as the same
    // entry and the first spelling stays.
    EXPECT_EQ(History(), QStringList{DeadAddress(QStringLiteral("Pages/a.htm"))});

    TypeInto("ComboBoxAddress", DeadAddress(QStringLiteral("b.htm")));
    CaptureFailing();
    EXPECT_EQ(History(),
              (QStringList{DeadAddress(QStringLiteral("b.htm")), DeadAddress(QStringLiteral("Pages/a.htm"))}));

    // An entry picked from the list stays where it is.
    Control<QComboBox>("ComboBoxAddress")->setCurrentIndex(1);
    // Index 1 is Pages/a.htm, the older entry. Capturing it again must not lift it above b.htm.
    CaptureFailing();
    EXPECT_EQ(History(),
              (QStringList{DeadAddress(QStringLiteral("b.htm")), DeadAddress(QStringLiteral("Pages/a.htm"))}));
    TrackEngine();
}

TEST_F(SaveImageTest, SaveImageFillsAnEmptyThumbnailBoxByRuleA)
{
    OpenWindow();
    TypeInto("ComboBoxAddress", DeadAddress());
    Click("CheckBoxSave");
    Click("CheckBoxThumb");
    TypeInto("EditFile", QStringLiteral("/shots/page.png"));
    CaptureFailing();
    // Rule A puts "_small" before the extension and keeps the extension: page.png becomes
    // page_small.png.
    EXPECT_EQ(Control<QLineEdit>("EditThumb")->text(), QStringLiteral("/shots/page_small.png"));

    // The mended case: the folder's ".png" stays.
    Control<QLineEdit>("EditThumb")->clear();
    // The folder name ends like an extension and the file's own one is in capitals, so a plain
    // replacement of ".png" would change the wrong part.
    TypeInto("EditFile", QStringLiteral("/web.png/page.PNG"));
    CaptureFailing();
    EXPECT_EQ(Control<QLineEdit>("EditThumb")->text(), QStringLiteral("/web.png/page_small.PNG"));

    // A typed name stays as it is, also without extension.
    TypeInto("EditThumb", QStringLiteral("/t/small"));
    CaptureFailing();
    EXPECT_EQ(Control<QLineEdit>("EditThumb")->text(), QStringLiteral("/t/small"));

    // Without "Save As Image" the name in the image file box still counts.
    Control<QLineEdit>("EditThumb")->clear();
    TypeInto("EditFile", QStringLiteral("/shots/other.bmp"));
    // This second click unchecks the box. "Create Thumbnail" is still checked, so the capture goes
    // ahead instead of stopping with the "nothing to do" warning.
    Click("CheckBoxSave");
    CaptureFailing();
    EXPECT_EQ(Control<QLineEdit>("EditThumb")->text(), QStringLiteral("/shots/other_small.bmp"));
    TrackEngine();
}

TEST_F(SaveImageTest, FileButtonsUseTheSaveDialog)
{
    OpenWindow();
    Click("CheckBoxSave");
    Click("CheckBoxThumb");

    // The image file: the dialog's answer goes into the box.
    dialogs.Expect(DialogAnswerer::ChooseFile(TempPath(QStringLiteral("chosen.png"))));
    Click("SpeedButtonFile");
    // The counts in this test are totals since its start: 1 here, then 3 after a file dialog and
    // its question, then 4 and 5. The indexes into Seen() follow them.
    ASSERT_TRUE(dialogs.WaitForDialogs(1));
    EXPECT_EQ(dialogs.Seen()[0].title, QStringLiteral("Select Target File"));
    EXPECT_EQ(Control<QLineEdit>("EditFile")->text(), TempPath(QStringLiteral("chosen.png")));

    // An existing file is confirmed before it is taken.
    QFile existing(TempPath(QStringLiteral("exists.png")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // Two answers for one click: accepting the name opens the overwrite question while the file
    // dialog is still up, and the second answer presses Yes on it.
    dialogs.Expect(DialogAnswerer::ChooseFile(existing.fileName()));
    dialogs.Expect(DialogAnswerer::PressButton(QMessageBox::Yes));
    Click("SpeedButtonFile");
    ASSERT_TRUE(dialogs.WaitForDialogs(3));
    EXPECT_TRUE(dialogs.Seen()[2].text.contains(QStringLiteral("already exists")))
        << dialogs.Seen()[2].text.toStdString();
    EXPECT_EQ(Control<QLineEdit>("EditFile")->text(), existing.fileName());

    // The thumbnail: rule B prepares the box before the dialog opens, and a
    // cancelled dialog leaves it so.
    TypeInto("EditFile", TempPath(QStringLiteral("page.png")));
    dialogs.Expect(DialogAnswerer::Cancel());
    Click("SpeedButtonThumb");
    ASSERT_TRUE(dialogs.WaitForDialogs(4));
    EXPECT_EQ(dialogs.Seen()[3].title, QStringLiteral("Select Thumb File"));
    // Rule B changes the extension as well, so page.png becomes page_small.jpg, where rule A would
    // give page_small.png. The dialog's name box shows the name without its folder, while
    // EditThumb holds the whole path.
    EXPECT_EQ(dialogs.Seen()[3].text, QStringLiteral("page_small.jpg"));
    EXPECT_EQ(Control<QLineEdit>("EditThumb")->text(), TempPath(QStringLiteral("page_small.jpg")));

    // Both boxes empty: ".jpg".
    Control<QLineEdit>("EditFile")->clear();
    Control<QLineEdit>("EditThumb")->clear();
    dialogs.Expect(DialogAnswerer::Cancel());
    Click("SpeedButtonThumb");
    ASSERT_TRUE(dialogs.WaitForDialogs(5));
    // With no image name to build on, the box gets the bare extension and no "_small".
    EXPECT_EQ(Control<QLineEdit>("EditThumb")->text(), QStringLiteral(".jpg"));
}

TEST_F(SaveImageTest, LocalFileButtonPutsTheChosenFileIntoTheAddressBox)
{
    OpenWindow();
    const QString page = TempPath(QStringLiteral("local.html"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<p>local</p>");
    file.close();
    dialogs.Expect(DialogAnswerer::ChooseFile(page));
    Click("SpeedButtonSelect");
    ASSERT_TRUE(dialogs.WaitForDialogs(1));
    EXPECT_EQ(dialogs.Seen()[0].title, QStringLiteral("Open HTML File"));
    // The box takes the plain path, not a file: address.
    EXPECT_EQ(Control<QComboBox>("ComboBoxAddress")->currentText(), page);
}

// Enter anywhere presses "Save Image".
TEST_F(SaveImageTest, EnterPressesSaveImage)
{
    OpenWindow();
    Click("CheckBoxSave");
    // The address box is left empty on purpose: the first check's message then proves that the
    // button was pressed, and no capture starts.
    for (const char* from : {"ComboBoxAddress", "EditFile", "EditCrop", "CheckBoxSave"}) {
        SCOPED_TRACE(from);
        // QApplication::focusWidget() is null while no window of the process is active, so the
        // window is activated before the focus is set and the key sent.
        Activate();
        Control<QWidget>(from)->setFocus(Qt::TabFocusReason);
        dialogs.Expect();
        const size_t before = dialogs.Seen().size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(dialogs.WaitForDialogs(before + 1));
        EXPECT_EQ(dialogs.Seen().back().text, QStringLiteral("Please enter a Web Address!"));
    }
}

}  // namespace
