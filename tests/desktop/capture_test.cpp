/*
 * Runs captures through the real window against a local test server and checks what a user would
 * get: the picture file, the dialog's words and the window's busy or idle state. SetUp puts the
 * pages on the server, PrepareCapture fills in the address and file name, and CaptureWithSuccess
 * presses the button, meets the message and waits for idle. The fixture's server and dialogs are
 * shared by these steps. Where a dialog is due, dialogs.Expect() comes before the press that
 * brings it. Pictures are read back with ImageMagick, apart from the code that wrote them.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QSpinBox>
#include <QTest>

#include "desktop/window_fixture.h"
#include "support/decoders.h"
#include "support/wait_until.h"

namespace {

// With no margin and a height of 1100, a full capture is 1280 x 1100 and green to its edges, so it
// cannot be mistaken for the 1500 rows of the banded page.
const QByteArray kGreenPage = "<!DOCTYPE html><html><body style=\"margin:0\">"
                              "<div style=\"height:1100px;background:#00ff00\"></div></body></html>";

class CaptureTest : public WindowTest {
protected:
    // The picture at /never.png gets no answer, so a capture of /slow stays busy until a test ends
    // it. The 404 page has a body, so its failure has to come from the status and not from an
    // empty reply.
    void SetUp() override
    {
        server.Serve(QStringLiteral("/"), kBandedPage);
        server.Serve(QStringLiteral("/green"), kGreenPage);
        server.Serve(QStringLiteral("/slow"), kSlowPage);
        server.Hang(QStringLiteral("/never.png"));
        server.Serve(QStringLiteral("/missing"), "<p>gone</p>", "text/html", 404);
    }

    // Fills in the window without starting anything. Thumbnail and size choices stay as they were,
    // so a second capture in the same window inherits them unless the test resets them.
    void PrepareCapture(const QString& address, const QString& file)
    {
        TypeInto("ComboBoxAddress", address);
        SetChecked("CheckBoxSave", true);
        TypeInto("EditFile", file);
    }

    // Presses "Save Image" and answers the success message; returns it.
    SeenDialog CaptureWithSuccess()
    {
        // The list of seen dialogs grows over a test, so the new one is found by the count before
        // the click: in a second capture before is 1, the wait is for 2, and the message is entry
        // 1.
        const size_t before = dialogs.Seen().size();
        dialogs.Expect();
        Click("ButtonLoad");
        EXPECT_EQ(WindowState(), QStringLiteral("busy"));
        EXPECT_TRUE(dialogs.WaitForDialogs(before + 1));
        EXPECT_TRUE(WaitIdle());
        TrackEngine();
        // A missing dialog has already failed the expectation above without ending the method. The
        // size check then keeps the index in range, and the caller gets an empty dialog whose text
        // will not match.
        return dialogs.Seen().size() > before ? dialogs.Seen()[before] : SeenDialog{};
    }

    static QString SuccessText(const QString& address, const QString& file)
    {
        // Both values go in by one arg call, so a "%1" or "%2" inside the address is not taken for
        // a place to fill.
        return QStringLiteral("Site %1 was successfully saved as %2.").arg(address, file);
    }
};

TEST_F(CaptureTest, CapturesPageAndThumbnailThenASecondPageOnTheSameEngine)
{
    OpenWindow();
    const QString file = TempPath(QStringLiteral("page.png"));
    PrepareCapture(server.Url("/"), file);
    Click("CheckBoxThumb");
    Click("RadioButtonThumbPer");
    // A percent with the user's decimal separator.
    TypeInto("EditPercent", "12" + QLocale::system().decimalPoint() + "5");

    const SeenDialog success = CaptureWithSuccess();
    EXPECT_EQ(success.title, QStringLiteral("Information"));
    EXPECT_EQ(success.icon, int(QMessageBox::Information));
    EXPECT_EQ(success.text, SuccessText(server.Url("/"), file));
    // The message comes while "Save Image" is still disabled.
    EXPECT_EQ(success.state, QStringLiteral("busy"));

    const QImage page = DecodeWithImageMagick(file);
    // An assertion, because the pixel reads below need an image of at least this size.
    ASSERT_EQ(page.size(), QSize(1280, 1500));
    EXPECT_EQ(page.pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(page.pixel(1275, 1495), qRgb(255, 0, 0));
    // Nothing was typed here: the window derives the thumbnail's name by putting "_small" before
    // the extension.
    EXPECT_EQ(Control<QLineEdit>("EditThumb")->text(), TempPath(QStringLiteral("page_small.png")));
    // 12.5 % of 1280 x 1500; the half goes to the even neighbour.
    EXPECT_EQ(DecodeWithImageMagick(TempPath(QStringLiteral("page_small.png"))).size(), QSize(160, 188));
    EXPECT_EQ(Control<QComboBox>("ComboBoxAddress")->itemText(0), server.Url("/"));

    // Kept for the comparison at the end: the same process number after the second capture shows
    // that the engine was reused, not started again.
    const qint64 engine = Browser().EngineProcessId();
    ASSERT_GT(engine, 0);
    // While the window is idle, the next capture's page is made ahead.
    EXPECT_TRUE(WaitUntil([&] { return Browser().HasNextPage(); }, 60000));
    const QString second = TempPath(QStringLiteral("second.png"));
    // Still checked from the first capture, so it has to be cleared.
    SetChecked("CheckBoxThumb", false);
    PrepareCapture(server.Url("/green"), second);
    EXPECT_EQ(CaptureWithSuccess().text, SuccessText(server.Url("/green"), second));
    const QImage green = DecodeWithImageMagick(second);
    ASSERT_EQ(green.size(), QSize(1280, 1100));
    EXPECT_EQ(green.pixel(640, 1050), qRgb(0, 255, 0));
    EXPECT_EQ(Browser().EngineProcessId(), engine);
}

// A page of several tiles, saved as PNG while its tiles arrive, holds the
// very pixels of the same page saved as BMP once complete; only the two
// files are left in the folder.
TEST_F(CaptureTest, PageSavedWhileDrawnEqualsThePageSavedWhole)
{
    // The colour changes down the page, so a tile lost or put in the wrong place alters the
    // pixels, which one plain colour would hide.
    server.Serve(QStringLiteral("/tall"), "<!DOCTYPE html><html><body style=\"margin:0\"><div style=\"height:9000px;"
                                          "background:linear-gradient(#f00, #0f0, #00f)\"></div></body></html>");
    OpenWindow();
    const QString whole = TempPath(QStringLiteral("tall.bmp"));
    const QString drawn = TempPath(QStringLiteral("tall.png"));
    for (const QString& file : {whole, drawn}) {
        PrepareCapture(server.Url("/tall"), file);
        EXPECT_EQ(CaptureWithSuccess().text, SuccessText(server.Url("/tall"), file));
    }
    const QImage expected = DecodeWithImageMagick(whole);
    ASSERT_EQ(expected.size(), QSize(1280, 9000));
    EXPECT_TRUE(DecodeWithImageMagick(drawn) == expected) << "the pixels differ";
    // Hidden files are listed too, so a temporary file with a leading dot would be noticed. The
    // list is sorted by name, which puts the BMP first.
    EXPECT_EQ(QDir(TempPath(QString())).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("tall.bmp"), QStringLiteral("tall.png")}));
}

// The crop checked under Full Page still applies after Custom is chosen.
TEST_F(CaptureTest, CustomSizeKeepsTheCropCheckedBefore)
{
    OpenWindow();
    const QString file = TempPath(QStringLiteral("custom.bmp"));
    PrepareCapture(server.Url("/"), file);
    Click("CheckBoxCrop");
    Click("RadioButtonCustom");
    TypeInto("EditWidth", QStringLiteral("800"));
    TypeInto("EditHeight", QStringLiteral("600"));
    CaptureWithSuccess();
    const QImage picture = DecodeWithImageMagick(file);
    // The width is the 800 typed, but only 200 of the 600 rows remain: the crop was applied. Rows
    // 50 and 150 then show that both bands are in the picture.
    ASSERT_EQ(picture.size(), QSize(800, 200));
    EXPECT_EQ(picture.pixel(400, 50), qRgb(0, 0, 255));
    EXPECT_EQ(picture.pixel(400, 150), qRgb(255, 0, 0));
}

// Alt+A, the address, Alt+I, Alt+F, the file name, Enter.
TEST_F(CaptureTest, WholeCaptureFromTheKeyboard)
{
    OpenWindow();
    const QString file = TempPath(QStringLiteral("keys.jpg"));
    // Looks up the focused widget at each press, so every key acts on the focus the step before it
    // left behind.
    const auto key = [](Qt::Key letter) { QTest::keyClick(QApplication::focusWidget(), letter, Qt::AltModifier); };
    key(Qt::Key_A);
    QTest::keyClicks(QApplication::focusWidget(), server.Url("/green"));
    key(Qt::Key_I);
    ASSERT_TRUE(WaitUntil([&] { return Control<QAbstractButton>("CheckBoxSave")->isChecked(); }, 5000));
    key(Qt::Key_F);
    // Typing before the focus has moved would add the file name to the address.
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == Control<QWidget>("EditFile"); }, 5000));
    QTest::keyClicks(QApplication::focusWidget(), file);
    dialogs.Expect();
    // Enter in the file name box starts the capture; the button is not touched.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(dialogs.WaitForDialogs(1));
    EXPECT_EQ(dialogs.Seen()[0].text, SuccessText(server.Url("/green"), file));
    EXPECT_TRUE(WaitIdle());
    TrackEngine();
    EXPECT_EQ(DecodeWithImageMagick(file).size(), QSize(1280, 1100));
}

// "Cancel" (and Escape) answer at once, nothing is written, and the window
// captures again afterwards.
TEST_F(CaptureTest, CancelDuringASlowPage)
{
    OpenWindow();
    const QString file = TempPath(QStringLiteral("slow.png"));
    PrepareCapture(server.Url("/slow"), file);
    Click("ButtonLoad");
    // Once this picture is asked for, the page has loaded and the capture is held up by it, so the
    // cancel surely meets a running capture.
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount(QStringLiteral("/never.png")) > 0; }, 60000));
    EXPECT_EQ(WindowState(), QStringLiteral("busy"));
    // The window follows the loading: the page and its picture were asked for.
    EXPECT_TRUE(WaitUntil([&] { return Control<QProgressBar>("ProgressBar")->maximum() >= 2; }, 10000));
    TrackEngine();
    Click("ButtonCancel");
    // Checked without waiting: the window has to be idle by the time the click returns.
    EXPECT_EQ(WindowState(), QStringLiteral("idle"));

    // Escape, the second time.
    Click("ButtonLoad");
    // The server's count runs on from the first round, hence more than 1.
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount(QStringLiteral("/never.png")) > 1; }, 60000));
    // The key goes to the focused widget, and there is none unless a window of the program is
    // active.
    Activate();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(WindowState(), QStringLiteral("idle"));

    // Gives a late write or a late change of state time to happen before the two checks below.
    RunEventLoopFor(3000);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(WindowState(), QStringLiteral("idle"));

    const QString after = TempPath(QStringLiteral("after.png"));
    PrepareCapture(server.Url("/green"), after);
    EXPECT_EQ(CaptureWithSuccess().text, SuccessText(server.Url("/green"), after));
    EXPECT_TRUE(QFileInfo::exists(after));
}

// One failing navigation: description names the case in a failure message, address is typed, and
// reported is what the dialog should show.
struct FailingAddress {
    const char* description;
    QString address;
    QString reported;
};

TEST_F(CaptureTest, NavigationErrorsShowTheirDialogAndLeaveTheWindowIdle)
{
    const quint16 closed = TestHttpServer::ClosedPort();
    const std::vector<FailingAddress> cases = {
        {"page answers 404", server.Url("/missing"), server.Url("/missing")},
        {"nothing listens", QStringLiteral("http://127.0.0.1:%1/").arg(closed),
         QStringLiteral("http://127.0.0.1:%1/").arg(closed)},
    };
    OpenWindow();
    // Both cases run in one window, so the second also shows that the first left it usable.
    for (const FailingAddress& failing : cases) {
        SCOPED_TRACE(failing.description);
        const QString file = TempPath(QStringLiteral("failed.png"));
        PrepareCapture(failing.address, file);
        const size_t before = dialogs.Seen().size();
        dialogs.Expect();
        Click("ButtonLoad");
        ASSERT_TRUE(dialogs.WaitForDialogs(before + 1));
        const SeenDialog& seen = dialogs.Seen().back();
        EXPECT_EQ(seen.title, QStringLiteral("Error"));
        EXPECT_EQ(seen.text, QStringLiteral("Address %1 was not find! Please check your Internet connection and try "
                                            "again.")
                                 .arg(failing.reported));
        EXPECT_TRUE(WaitIdle());
        EXPECT_FALSE(QFileInfo::exists(file));
        TrackEngine();
    }
}

// The same kind of failure as above, but here the window goes away by itself once the message is
// answered, instead of waiting for another address.
TEST_F(CaptureTest, StartedWithAnArgumentTheWindowClosesAfterANavigationError)
{
    TPixelpressMainForm& form = OpenWindow(true);
    PrepareCapture(QStringLiteral("http://127.0.0.1:%1/").arg(TestHttpServer::ClosedPort()),
                   TempPath(QStringLiteral("x.png")));
    dialogs.Expect();
    Click("ButtonLoad");
    ASSERT_TRUE(dialogs.WaitForDialogs(1));
    EXPECT_TRUE(dialogs.Seen()[0].text.startsWith(QStringLiteral("Address ")));
    EXPECT_TRUE(WaitUntil([&] { return !form.isVisible(); }, 10000));
}

// The page itself is good, so the file name's extension is the one thing that can fail.
TEST_F(CaptureTest, UnsupportedExtensionIsShownInTheErrorBoxOnceTheWindowIsIdle)
{
    OpenWindow();
    const QString file = TempPath(QStringLiteral("page.xyz"));
    PrepareCapture(server.Url("/green"), file);
    dialogs.Expect();
    Click("ButtonLoad");
    ASSERT_TRUE(dialogs.WaitForDialogs(1));
    const SeenDialog& seen = dialogs.Seen()[0];
    EXPECT_EQ(seen.title, QStringLiteral("Pixelpress"));
    EXPECT_EQ(seen.text, QStringLiteral("Unsupported file extention!"));
    EXPECT_EQ(seen.icon, int(QMessageBox::Critical));
    // Unlike the success message, which comes while the window is busy, this one comes after it
    // has gone idle.
    EXPECT_EQ(seen.state, QStringLiteral("idle"));
    EXPECT_FALSE(QFileInfo::exists(file));
    TrackEngine();
}

// The engine and its profile go with the window (checked at the end of
// every test); nothing crashes under the sanitizers.
TEST_F(CaptureTest, ClosingTheWindowDuringACaptureEndsItCleanly)
{
    OpenWindow();
    PrepareCapture(server.Url("/slow"), TempPath(QStringLiteral("closed.png")));
    Click("ButtonLoad");
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount(QStringLiteral("/never.png")) > 0; }, 60000));
    TrackEngine();
    CloseWindow();
    // Lets events left over from the closed window run, so that a late write would show in the
    // check below.
    RunEventLoopFor(500);
    EXPECT_FALSE(QFileInfo::exists(TempPath(QStringLiteral("closed.png"))));
}

}  // namespace
