// The window's boxes and file dialogs: each over the main window, centred
// on it, with the program's icon and font; file dialogs that leave nothing
// behind and choose the filter of the name's extension.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <functional>

#include "desktop/window_fixture.h"
#include "support/wait_until.h"

namespace {

class WindowBoxesTest : public WindowTest {
public:
    // For the table of cases below.
    using WindowTest::Click;
    using WindowTest::Form;
    using WindowTest::SetChecked;
    using WindowTest::TypeInto;
    QString Url(const char* path) const { return server.Url(QString::fromLatin1(path)); }

protected:
    // The box or dialog seen last was placed as a box of the window is.
    void ExpectOverTheWindow(const SeenDialog& seen) const
    {
        SCOPED_TRACE(seen.title.toStdString() + ": " + seen.text.toStdString());
        EXPECT_EQ(seen.transientParent, Form()->windowHandle()) << "not transient for the main window";
        // Centred, but for the frame Qt allows for before any window has
        // been framed (10 by 40 pixels): the tests run without a window
        // manager.
        const QPoint offset = seen.frame.center() - Form()->frameGeometry().center();
        EXPECT_TRUE(offset.x() >= -10 && offset.x() <= 0 && offset.y() >= -40 && offset.y() <= 0)
            << "not centred on the window: " << offset.x() << "," << offset.y();
        EXPECT_FALSE(seen.windowIcon.isNull());
        EXPECT_EQ(seen.windowIcon, Form()->windowIcon().pixmap(32, 32).toImage()) << "not the program's icon";
        EXPECT_EQ(seen.fontFamily, Form()->font().family());
    }

    // Any popup window (a completion list, a menu) still on the screen.
    static QWidget* VisiblePopup()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowType() == Qt::Popup)
                return top;
        return nullptr;
    }
};

struct BoxCase {
    const char* what;
    std::function<void(WindowBoxesTest&)> action;  // makes the box appear
    const char* title;
    int icon;
};

TEST_F(WindowBoxesTest, EveryBoxIsModalOverTheMainWindowAndCentredOnIt)
{
    server.Serve(QStringLiteral("/"), kBandedPage);
    TPixelpressMainForm& window = OpenWindow();
    // Away from the screen's centre, where an unowned box would go, with
    // room around it for the file dialogs.
    window.move(600, 350);
    ASSERT_TRUE(WaitUntil([&] { return window.frameGeometry().topLeft() == QPoint(600, 350); }, 10000));
    const QString bmp = TempPath(QStringLiteral("page.xyz"));

    const BoxCase cases[] = {
        {"empty address", [](WindowBoxesTest& t) { t.Click("ButtonLoad"); }, "Error", QMessageBox::Critical},
        {"nothing to do",
         [](WindowBoxesTest& t) {
             t.TypeInto("ComboBoxAddress", t.Url("/"));
             t.SetChecked("CheckBoxSave", false);
             t.Click("ButtonLoad");
         },
         "Warning", QMessageBox::Warning},
        // The application error box, from a handler of the window ...
        {"number check",
         [](WindowBoxesTest& t) {
             t.SetChecked("CheckBoxThumb", true);
             t.Click("RadioButtonThumbWidth");
             t.TypeInto("EditThumbWidth", QStringLiteral("12a"));
             PressKey(t.Form()->windowHandle(), Qt::Key_Tab);
         },
         "Pixelpress", QMessageBox::Critical},
        // ... and at the end of a capture, from the engine's events.
        {"bad extension",
         [bmp](WindowBoxesTest& t) {
             t.SetChecked("CheckBoxThumb", false);
             t.SetChecked("CheckBoxSave", true);
             t.TypeInto("EditFile", bmp);
             t.Click("ButtonLoad");
         },
         "Pixelpress", QMessageBox::Critical},
        {"open dialog", [](WindowBoxesTest& t) { t.Click("SpeedButtonSelect"); }, "Open HTML File", 0},
        {"save dialog", [](WindowBoxesTest& t) { t.Click("SpeedButtonFile"); }, "Select Target File", 0},
    };
    for (const BoxCase& test : cases) {
        SCOPED_TRACE(test.what);
        const size_t before = dialogs.Seen().size();
        dialogs.Expect(DialogAnswerer::Cancel());
        test.action(*this);
        ASSERT_TRUE(dialogs.WaitForDialogs(before + 1)) << "no box";
        ASSERT_TRUE(WaitIdle());
        const SeenDialog& seen = dialogs.Seen()[before];
        EXPECT_EQ(seen.title, QString::fromLatin1(test.title));
        EXPECT_EQ(seen.icon, test.icon);
        ExpectOverTheWindow(seen);
    }
    TrackEngine();
}

TEST_F(WindowBoxesTest, OpenDialogLeavesNoPopupAndTheNextAccessKeyWorks)
{
    QDir().mkpath(TempPath(QStringLiteral("pages")));
    for (const char* name : {"long.html", "longer.html"}) {
        QFile file(TempPath(QStringLiteral("pages/%1").arg(QLatin1String(name))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<p>page</p>");
    }
    const QString chosen = TempPath(QStringLiteral("pages/long.html"));
    OpenWindow();
    auto* address = Control<QComboBox>("ComboBoxAddress");
    ASSERT_EQ(QApplication::focusWidget(), address);

    bool popupWhileTyping = false;
    dialogs.Expect([&](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setFocus(Qt::TabFocusReason);
        // The folder first, so that its names are there to complete from.
        TypeKeys(dialog->windowHandle(), TempPath(QStringLiteral("pages/")));
        TypeKeys(dialog->windowHandle(), QStringLiteral("lo"));
        popupWhileTyping = WaitUntil([] { return VisiblePopup() != nullptr; }, 10000);
        TypeKeys(dialog->windowHandle(), QStringLiteral("ng.html"));
        PressKey(dialog->windowHandle(), Qt::Key_Return);
    });
    Click("SpeedButtonSelect");
    ASSERT_TRUE(dialogs.WaitForDialogs(1));
    EXPECT_TRUE(popupWhileTyping) << "the name box offered no completions";
    EXPECT_EQ(address->currentText(), chosen);
    RunEventLoopFor(300);
    EXPECT_EQ(VisiblePopup(), nullptr) << "a popup was left behind";
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == address; }, 10000))
        << "the focus did not come back to the address box";

    EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == Form(); }, 10000)) << "the window is not active";
    auto* thumb = Control<QCheckBox>("CheckBoxThumb");
    const bool was = thumb->isChecked();
    PressKey(Form()->windowHandle(), Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(WaitUntil([&] { return thumb->isChecked() != was; }, 5000)) << "Alt+T did nothing";
}

struct FilterCase {
    const char* name;
    const char* filter;
};

TEST_F(WindowBoxesTest, SaveDialogShowsItsColumnsAndTheFilterOfTheNamesExtension)
{
    OpenWindow();
    SetChecked("CheckBoxSave", true);
    const FilterCase cases[] = {
        {"shot.png", "PNG (*.png)"},  {"shot.BMP", "Windows Bitmap (*.bmp)"}, {"shot.gif", "GIF (*.gif)"},
        {"shot.jpg", "JPEG (*.jpg)"}, {"shot.tiff", "JPEG (*.jpg)"},          {"shot", "JPEG (*.jpg)"},
    };
    // A file whose size and date the list shows.
    QFile shown(TempPath(QStringLiteral("shown-file-with-a-long-name.png")));
    ASSERT_TRUE(shown.open(QIODevice::WriteOnly));
    shown.write(QByteArray(441515, 'x'));
    shown.close();
    for (const FilterCase& test : cases) {
        SCOPED_TRACE(test.name);
        TypeInto("EditFile", TempPath(QString::fromLatin1(test.name)));
        const size_t before = dialogs.Seen().size();
        // The file above shows under the first case's filter.
        const bool first = &test == &cases[0];
        dialogs.Expect([first](QWidget* dialog) {
            if (!first) {
                DialogAnswerer::Cancel()(dialog);
                return;
            }
            // Every column as wide as what it shows.
            // QAbstractItemView: QTreeView keeps its column size hint protected.
            QAbstractItemView* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(files, nullptr);
            EXPECT_TRUE(WaitUntil(
                [&] { return files->model()->rowCount(files->rootIndex()) > 0 && files->sizeHintForColumn(1) > 0; },
                10000));
            const QHeaderView* header = static_cast<QTreeView*>(files)->header();
            for (int column = 1; column < header->count(); ++column)
                EXPECT_GE(header->sectionSize(column), files->sizeHintForColumn(column)) << column;
            DialogAnswerer::Cancel()(dialog);
        });
        Click("SpeedButtonFile");
        ASSERT_TRUE(dialogs.WaitForDialogs(before + 1));
        const SeenDialog& seen = dialogs.Seen()[before];
        EXPECT_EQ(seen.nameFilter, QString::fromLatin1(test.filter));
        EXPECT_EQ(seen.text, QString::fromLatin1(test.name));
        EXPECT_GE(seen.frame.width(), 760);
    }
}

}  // namespace
