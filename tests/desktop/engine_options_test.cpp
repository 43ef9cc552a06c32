/*
 * Drives the options dialog of the main window and checks what its choices do to the next capture
 * and after the window is reopened. A test queues its answer with dialogs.Expect before
 * Browser().Exec() brings up the dialog; the answer fills in or reads the boxes and leaves what it
 * saw in locals of the test. Those locals are looked at after WaitForDialogs has returned. The
 * effects are then read from outside the program: the headers the test server received, the pixels
 * of the saved picture and the settings file.
 */
#include <cmath>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QFile>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QApplication>

#include <vector>

#include "base/screen_metrics.h"
#include "desktop/window_fixture.h"
#include "settings/settings_store.h"
#include "support/decoders.h"
#include "support/wait_until.h"

namespace {

class EngineOptionsTest : public WindowTest {
protected:
    void SetUp() override
    {
        // The same page stands under two paths, because the server is asked for headers by path:
        // "/" belongs to the load before the dialog, "/again" to the load after reopening.
        server.Serve(QStringLiteral("/"), kBandedPage);
        server.Serve(QStringLiteral("/again"), kBandedPage);
        // A colour that 5-6-5 pixels cannot hold: it comes out exactly only
        // in true colour.
        server.Serve(QStringLiteral("/next"), "<!DOCTYPE html><body style=\"margin:0;background:#030507\">"
                                              "<div style=\"height:1200px\"></div></body>");
    }

    // Captures share one file name, so a picture must be decoded before the next call replaces it.
    void Capture(const QString& path) { SaveCapture(server.Url(path), TempPath(QStringLiteral("page.png"))); }

    // Filled by the answer while the dialog is open. The flag starts as false, so an answer that
    // stops early fails the test's expectation.
    struct Shown {
        QString engine;
        QString version;
        bool stillOpenAfterBadProxy = false;
    };

    // The answer to the options dialog: a proxy that is refused first, then
    // the user agent and languages, OK.
    DialogAnswerer::Answer FillOptions(Shown& shown)
    {
        // The lambda keeps a reference to the caller's Shown and runs later, so that object must
        // live until the dialogs have been answered.
        return [this, &shown](QWidget* widget) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            // A failed ASSERT here leaves the lambda, not the test; the test body goes on after
            // it.
            ASSERT_NE(dialog, nullptr);
            // The label starts with "(" until the version is known. The result of the wait is not
            // used: after a timeout the version check in the test fails instead.
            WaitUntil([&] { return !dialog->findChild<QLabel*>("LabelVersion")->text().startsWith('('); }, 30000);
            shown.engine = dialog->findChild<QLabel*>("LabelEngine")->text();
            shown.version = dialog->findChild<QLabel*>("LabelVersion")->text();
            auto* proxy = dialog->findChild<QLineEdit*>("EditProxy");
            proxy->setText(QStringLiteral("http://127.0.0.1:1 --disable-web-security"));
            dialogs.Expect();  // the error about the proxy
            dialog->accept();
            // Read between the two accepts: an accepted dialog would be hidden by now.
            shown.stillOpenAfterBadProxy = dialog->isVisible();
            proxy->clear();
            dialog->findChild<QLineEdit*>("EditUserAgent")->setText(QStringLiteral("Pixelpress-Test/1.5 (options)"));
            dialog->findChild<QLineEdit*>("EditLanguages")->setText(QStringLiteral("de-CH, fr"));
            dialog->findChild<QCheckBox*>("CheckBoxTrueColor")->setChecked(true);
            dialog->accept();
        };
    }
};

TEST_F(EngineOptionsTest, AUserAgentSetInTheDialogReachesTheNextPageLoadAndIsKept)
{
    OpenWindow();
    Capture(QStringLiteral("/"));
    // The engine's own user agent, taken first, so that the later exact comparison shows a change
    // made by the dialog.
    const QByteArray engineAgent = server.Header(QStringLiteral("/"), "User-Agent");
    EXPECT_TRUE(engineAgent.contains("Chrome")) << engineAgent.toStdString();

    Shown shown;
    // Seen() goes on growing, so the test counts from here: with 0 seen before, entry 0 is the
    // options dialog and entry 1 the error raised from inside it.
    const size_t before = dialogs.Seen().size();
    dialogs.Expect(FillOptions(shown));
    Browser().Exec();
    ASSERT_TRUE(dialogs.WaitForDialogs(before + 2));
    EXPECT_EQ(dialogs.Seen()[before].title.toStdString(), "Internet Options");
    EXPECT_EQ(dialogs.Seen()[before + 1].title.toStdString(), "Error");
    EXPECT_TRUE(dialogs.Seen()[before + 1].text.contains("scheme://host:port"))
        << dialogs.Seen()[before + 1].text.toStdString();
    EXPECT_TRUE(shown.stillOpenAfterBadProxy);
    EXPECT_EQ(shown.engine.toStdString(), Browser().EngineProgram().toStdString());
    EXPECT_TRUE(shown.version.contains("Chrome/")) << shown.version.toStdString();

    Capture(QStringLiteral("/next"));
    EXPECT_EQ(server.Header(QStringLiteral("/next"), "User-Agent"), "Pixelpress-Test/1.5 (options)");
    // The blank typed after the comma is gone in the header. Only its start is compared, as more
    // may follow the two languages.
    EXPECT_TRUE(server.Header(QStringLiteral("/next"), "Accept-Language").startsWith("de-CH,fr"))
        << server.Header(QStringLiteral("/next"), "Accept-Language").toStdString();
    const QImage page = DecodeWithImageMagick(TempPath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    // The mask drops the alpha byte. Red 3 and blue 7 are below 8, the step of a 5-bit channel,
    // and green 5 lies between the 6-bit steps 4 and 8.
    EXPECT_EQ(page.pixel(10, 10) & 0xFFFFFF, 0x030507u);
    CloseWindow();
    QFile stored(SettingsFilePath());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // The line end is part of the search, so the value must stop after its eight digits.
    EXPECT_TRUE(stored.readAll().contains("\"TrueColor\"=dword:00000001\n"));

    // Read back with the window: the next page load sees them again.
    OpenWindow();
    Capture(QStringLiteral("/again"));
    EXPECT_EQ(server.Header(QStringLiteral("/again"), "User-Agent"), "Pixelpress-Test/1.5 (options)");
    EXPECT_TRUE(server.Header(QStringLiteral("/again"), "Accept-Language").startsWith("de-CH,fr"));
}

// What the dialog sets to be done before the picture: the next capture waits
// for the late element, hides the banner, takes the dark scheme and draws at
// one and a half device pixels per pixel; a restart keeps every choice.
TEST_F(EngineOptionsTest, ChoicesBeforeThePictureSteerTheNextCaptureAndAreKept)
{
    // The banner covers the page's first 100 rows; the green element is added 500 ms after the
    // load event, at rows 200 to 299.
    server.Serve(QStringLiteral("/steered"), R"(<!DOCTYPE html><html><head><style>
body { margin:0; background:#fff }
@media (prefers-color-scheme: dark) { body { background:#000 } }
</style></head><body>
<div id="consent" style="position:absolute;left:0;top:0;width:300px;height:100px;background:#f00"></div>
<script>
window.addEventListener('load', () => setTimeout(() => {
  const late = document.createElement('div');
  late.id = 'late';
  late.style.cssText = 'position:absolute;left:0;top:200px;width:300px;height:100px;background:#0f0';
  document.body.appendChild(late);
}, 500));
</script></body></html>)");
    OpenWindow();
    const size_t before = dialogs.Seen().size();
    dialogs.Expect([](QWidget* widget) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>("EditWaitFor")->setText(QStringLiteral("#late"));
        // 100 ms alone would end before the page's 500 ms timer, so a green element in the picture
        // is owed to the wait for #late.
        dialog->findChild<QSpinBox*>("EditDelay")->setValue(100);
        dialog->findChild<QLineEdit*>("EditHide")->setText(QStringLiteral("#consent"));
        dialog->findChild<QDoubleSpinBox*>("EditScale")->setValue(1.5);
        dialog->findChild<QCheckBox*>("CheckBoxDark")->setChecked(true);
        dialog->accept();
    });
    Browser().Exec();
    ASSERT_TRUE(dialogs.WaitForDialogs(before + 1));
    Capture(QStringLiteral("/steered"));
    const QImage page = DecodeWithImageMagick(TempPath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    const QSize screen = PrimaryScreenSize();
    // Rounded to the nearest pixel: a screen 1025 wide gives 1537.5 and so 1538.
    EXPECT_EQ(page.width(), int(std::lround(screen.width() * 1.5)));
    // Picture positions are page positions times 1.5: (150, 75) is (100, 50) on the page, inside
    // the banner's place.
    EXPECT_EQ(page.pixel(150, 75) & 0xFFFFFF, 0x000000u) << "the banner is hidden on the dark page";
    // Row 375 is row 250 of the page, halfway down the late element.
    EXPECT_EQ(page.pixel(150, 375) & 0xFFFFFF, 0x00FF00u) << "the late element was waited for";
    CloseWindow();

    OpenWindow();
    TWindowOptions shown;
    const size_t again = dialogs.Seen().size();
    dialogs.Expect([&shown](QWidget* widget) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        shown.WaitFor = dialog->findChild<QLineEdit*>("EditWaitFor")->text();
        shown.DelayMs = dialog->findChild<QSpinBox*>("EditDelay")->value();
        shown.Hide = dialog->findChild<QLineEdit*>("EditHide")->text();
        // The box holds a factor and the option a percentage: 1.5 becomes 150, rounded because the
        // product of doubles may fall just beside it.
        shown.ScalePercent = int(std::lround(dialog->findChild<QDoubleSpinBox*>("EditScale")->value() * 100));
        shown.DarkColorScheme = dialog->findChild<QCheckBox*>("CheckBoxDark")->isChecked();
        // Rejected, so that looking at the choices does not take them anew.
        dialog->reject();
    });
    Browser().Exec();
    ASSERT_TRUE(dialogs.WaitForDialogs(again + 1));
    EXPECT_EQ(shown.WaitFor, QStringLiteral("#late"));
    EXPECT_EQ(shown.DelayMs, 100);
    EXPECT_EQ(shown.Hide, QStringLiteral("#consent"));
    EXPECT_EQ(shown.ScalePercent, 150);
    EXPECT_TRUE(shown.DarkColorScheme);
}

// The engine reads the selectors at OK, as it does for a capture: one it
// cannot read keeps the dialog open with a message that names it.
TEST_F(EngineOptionsTest, ASelectorTheEngineCannotReadIsRefusedAtOk)
{
    OpenWindow();
    // The selectors are read by the engine, so it has to be up before the dialog is accepted.
    ASSERT_TRUE(WaitUntil([this] { return Browser().HasNextPage(); }, 60000)) << "the engine did not start";
    TrackEngine();
    struct Step {
        const char* box;
        const char* text;
    };
    // Each refused in turn, the other box holding a valid selector list.
    const Step refused[] = {{"EditHide", "]["}, {"EditWaitFor", "p >"}};
    std::vector<QString> focusedAfter;
    bool openAfterRefusals = false;
    const size_t before = dialogs.Seen().size();
    dialogs.Expect([&](QWidget* widget) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        auto* hide = dialog->findChild<QLineEdit*>("EditHide");
        auto* waitFor = dialog->findChild<QLineEdit*>("EditWaitFor");
        for (const Step& step : refused) {
            // Both boxes are set back to valid lists in each round, so the message can only be
            // about the box that step.box names.
            hide->setText(QStringLiteral("#consent, .ad"));
            waitFor->setText(QStringLiteral("#chart"));
            auto* box = dialog->findChild<QLineEdit*>(step.box);
            box->setText(QString::fromLatin1(step.text));
            const size_t seen = dialogs.Seen().size();
            dialogs.Expect();  // the message about it
            dialog->accept();
            // The message may come after accept() has returned, so the wait is for a new dialog
            // that has also been answered.
            ASSERT_TRUE(WaitUntil([&] { return dialogs.Seen().size() > seen && !dialogs.Unanswered(); }, 30000));
            // The focus is read once the message is gone and the options dialog is the active
            // modal window again.
            ASSERT_TRUE(WaitUntil([&] { return QApplication::activeModalWidget() == dialog; }, 10000));
            focusedAfter.push_back(dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString());
        }
        openAfterRefusals = dialog->isVisible();
        // The second round left "p >" here; the other box still holds its valid list.
        waitFor->setText(QStringLiteral("#chart"));
        dialog->accept();
    });
    Browser().Exec();
    ASSERT_TRUE(dialogs.WaitForDialogs(before + 3));
    // The options dialog and two messages, exactly: a fourth entry would mean that the last accept
    // was refused too.
    ASSERT_EQ(dialogs.Seen().size(), before + 3);
    EXPECT_TRUE(openAfterRefusals);
    EXPECT_EQ(dialogs.Seen()[before + 1].title, QStringLiteral("Error"));
    EXPECT_EQ(dialogs.Seen()[before + 1].text, QStringLiteral("\"][\" is not a valid CSS selector!"));
    EXPECT_EQ(dialogs.Seen()[before + 2].text, QStringLiteral("\"p >\" is not a valid CSS selector!"));
    EXPECT_EQ(focusedAfter, (std::vector<QString>{"EditHide", "EditWaitFor"}));
    // The valid lists were taken.
    CloseWindow();
    TWindowOptions kept;
    OpenWindow();
    dialogs.Expect([&kept](QWidget* widget) {
        kept.Hide = widget->findChild<QLineEdit*>("EditHide")->text();
        kept.WaitFor = widget->findChild<QLineEdit*>("EditWaitFor")->text();
        qobject_cast<QDialog*>(widget)->reject();
    });
    Browser().Exec();
    // The count runs on over the reopened window: three dialogs before, one now.
    ASSERT_TRUE(dialogs.WaitForDialogs(before + 4));
    EXPECT_EQ(kept.Hide, QStringLiteral("#consent, .ad"));
    EXPECT_EQ(kept.WaitFor, QStringLiteral("#chart"));
}

}  // namespace
