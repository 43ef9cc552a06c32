// The Options dialog's device, settle, still and quality choices as a user
// meets them: set with the keyboard, seen in the next captures (by the
// pixels, by what the test's server was told, by the files' sizes) and kept
// over a restart.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>

#include "desktop/window_fixture.h"
#include "engine_options_dialog.h"
#include "support/decoders.h"
#include "support/pictures.h"
#include "support/wait_until.h"

namespace {

// What the page tells the server of the device it runs on (a page made for
// phones: its layout is as wide as the device); a red box that
// moves from x 0 to x 250 over 20 s; an image that is asked for shortly after
// load and comes 3 s late; and a field of grey noise, which a JPEG holds in
// fewer bytes the lower its quality.
const QByteArray kPage = R"(<!doctype html><html><head>
<meta name="viewport" content="width=device-width"><style>
@keyframes go { from { left: 0 } to { left: 250px } }
#box { position:absolute; top:0; left:0; width:50px; height:50px; background:#f00; animation: go 20s linear forwards }
#picture { position:absolute; top:100px; left:0; width:60px; height:60px }
canvas { position:absolute; top:200px; left:0 }
</style></head><body style="margin:0;background:#fff">
<div id="box"></div><canvas width="300" height="300"></canvas>
<script>
fetch('/report?width=' + innerWidth + '&dpr=' + devicePixelRatio + '&touch=' + navigator.maxTouchPoints
      + '&mobile=' + /Mobile/.test(navigator.userAgent));
const context = document.querySelector('canvas').getContext('2d');
let seed = 7;
for (let y = 0; y < 300; y += 3)
  for (let x = 0; x < 300; x += 3) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    const grey = seed % 256;
    context.fillStyle = 'rgb(' + grey + ',' + grey + ',' + grey + ')';
    context.fillRect(x, y, 3, 3);
  }
window.addEventListener('load', () => setTimeout(() => {
  const picture = document.createElement('img');
  picture.id = 'picture';
  picture.src = '/late.png';
  document.body.appendChild(picture);
}, 200));
</script></body></html>)";

// What the page reports on the device of the test: Moto G4, 360 CSS pixels
// wide at three device pixels each, with touch and a mobile user agent.
const QString kMotoReport = QStringLiteral("/report?width=360&dpr=3&touch=5&mobile=true");

bool NearColour(QRgb seen, QRgb colour, int tolerance)
{
    return std::abs(qRed(seen) - qRed(colour)) <= tolerance && std::abs(qGreen(seen) - qGreen(colour)) <= tolerance
           && std::abs(qBlue(seen) - qBlue(colour)) <= tolerance;
}

class CaptureOptionsTest : public WindowTest {
protected:
    void SetUp() override
    {
        server.Serve(QStringLiteral("/"), kBandedPage);
        server.Serve(QStringLiteral("/page.html"), kPage);
        server.Serve(QStringLiteral("/report"), "{}", "application/json");
        server.Serve(QStringLiteral("/late.png"), RedPixelPng(), "image/png", 200, 3000);
    }

    void Capture(const QString& path, const QString& file) { SaveCapture(server.Url(path), file); }

    // "Options..." of the window menu, chosen with the keyboard; answer
    // meets the dialog once it is active.
    void ChooseOptions(const std::function<void(QDialog&)>& answer)
    {
        const size_t before = dialogs.Seen().size();
        dialogs.Expect([answer](QWidget* widget) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            dialog->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, 30000));
            answer(*dialog);
            // A dialog its answer left open (a refused value) would hold the
            // test in its loop for good.
            QTimer::singleShot(30000, dialog, [dialog] {
                if (dialog->isVisible()) {
                    ADD_FAILURE() << "the dialog stayed open after its answer";
                    dialog->reject();
                }
            });
        });
        QMenu* menu = OpenWindowMenu();
        ASSERT_NE(menu, nullptr);
        ChooseFromBottom(menu, 4);
        ASSERT_TRUE(dialogs.WaitForDialogs(before + 1));
        EXPECT_EQ(dialogs.Seen()[before].title, QStringLiteral("Internet Options"));
    }

    // The dialog's window, active again if it is not: with no window
    // manager, the activation a closed box hands back to the main window can
    // arrive after the dialog looked active, and an access key pressed then
    // belongs to the main window.
    static QWindow* Active(QDialog& dialog)
    {
        if (QApplication::activeWindow() != &dialog) {
            dialog.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog, 10000));
        }
        return dialog.windowHandle();
    }

    // Presses an access key of the dialog until it has taken effect (a few
    // tries: a key can meet the main window while it takes the activation).
    static bool PressUntil(QDialog& dialog, Qt::Key accessKey, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            PressKey(Active(dialog), accessKey, Qt::AltModifier);
            if (WaitUntil(done, 3000))
                return true;
        }
        return false;
    }

    // The control a label's access key leads to (its buddy).
    static QWidget* AccessKeyTarget(QDialog& dialog, Qt::Key accessKey)
    {
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            const QString text = label->text();
            for (qsizetype at = text.indexOf('&'); label->buddy() && at >= 0 && at + 1 < text.size();
                 at = text.indexOf('&', at + 2))
                if (text[at + 1] != '&' && text[at + 1].toUpper() == QChar(accessKey))
                    return label->buddy();
        }
        return nullptr;
    }

    // The access key has moved the focus to its own control: any other
    // focus (a key that met the main window, a late focus change) would
    // take what is typed next.
    static bool MovesFocus(QDialog& dialog, Qt::Key accessKey)
    {
        QWidget* const target = AccessKeyTarget(dialog, accessKey);
        return target && PressUntil(dialog, accessKey, [&dialog, target] {
                   QWidget* const focus = dialog.focusWidget();
                   return focus && (focus == target || target->isAncestorOf(focus));
               });
    }

    // A box's access key, then what to type over its text.
    static void Key(QDialog& dialog, Qt::Key accessKey, const QString& typed)
    {
        ASSERT_TRUE(MovesFocus(dialog, accessKey)) << typed.toStdString();
        PressKey(Active(dialog), Qt::Key_A, Qt::ControlModifier);
        TypeKeys(Active(dialog), typed);
    }

    // A list's access key, then the start of the entry to choose.
    static void Choose(QDialog& dialog, Qt::Key accessKey, const QString& typed)
    {
        ASSERT_TRUE(MovesFocus(dialog, accessKey)) << typed.toStdString();
        TypeKeys(Active(dialog), typed);
    }

    // A check box's access key: it is checked once its click has shown.
    static void Check(QDialog& dialog, Qt::Key accessKey, const char* name)
    {
        auto* box = dialog.findChild<QCheckBox*>(name);
        ASSERT_NE(box, nullptr) << name;
        EXPECT_TRUE(PressUntil(dialog, accessKey, [box] { return box->isChecked(); })) << name;
    }

    struct Shown {
        bool settle = false;
        bool still = false;
        QString device;
        int quality = 0;
        QString focusAfterDevice;
    };

    static Shown ShownIn(const QDialog& dialog)
    {
        return {dialog.findChild<QCheckBox*>("CheckBoxSettle")->isChecked(),
                dialog.findChild<QCheckBox*>("CheckBoxStill")->isChecked(),
                dialog.findChild<QComboBox*>("ComboBoxDevice")->currentText(),
                dialog.findChild<QSpinBox*>("EditQuality")->value(),
                {}};
    }

    // The picture of the page as the test's options make it, in device
    // pixels of the Moto G4: the box at its end, the late image there.
    void ExpectSettledStillPage(const QString& file)
    {
        const QImage picture = DecodeWithImageMagick(file);
        ASSERT_FALSE(picture.isNull()) << file.toStdString();
        ASSERT_EQ(picture.width(), 360 * 3);
        const struct {
            QPoint at;
            QRgb colour;
            const char* what;
        } spots[] = {
            {{825, 75}, qRgb(255, 0, 0), "the box at its end"},
            {{75, 75}, qRgb(255, 255, 255), "the box not on its way"},
            {{90, 390}, qRgb(255, 0, 0), "the late image"},
        };
        for (const auto& spot : spots)
            EXPECT_TRUE(NearColour(picture.pixel(spot.at), spot.colour, 48))
                << spot.what << ": " << std::hex << picture.pixel(spot.at);
    }
};

TEST_F(CaptureOptionsTest, ChoicesSetWithTheirKeysSteerTheCapturesAndAreKeptOverARestart)
{
    OpenWindow();
    // Without the choices: the engine's own device, the box on its way and
    // the late image not there.
    Capture(QStringLiteral("/page.html"), TempPath(QStringLiteral("plain.png")));
    const QImage plain = DecodeWithImageMagick(TempPath(QStringLiteral("plain.png")));
    ASSERT_EQ(plain.width(), kTestScreenSize.width());
    EXPECT_TRUE(NearColour(plain.pixel(30, 130), qRgb(255, 255, 255), 8)) << "the late image came";
    EXPECT_TRUE(NearColour(plain.pixel(280, 25), qRgb(255, 255, 255), 8)) << "the box came to its end";
    EXPECT_FALSE(server.Requests().contains(kMotoReport));

    Shown before;
    ChooseOptions([&before](QDialog& dialog) {
        before = ShownIn(dialog);
        Check(dialog, Qt::Key_F, "CheckBoxSettle");
        Check(dialog, Qt::Key_M, "CheckBoxStill");
        Choose(dialog, Qt::Key_V, QStringLiteral("Moto"));
        before.focusAfterDevice = dialog.focusWidget()->objectName();
        Key(dialog, Qt::Key_Q, QStringLiteral("30"));
        PressKey(Active(dialog), Qt::Key_Return);
    });
    EXPECT_FALSE(before.settle);
    EXPECT_FALSE(before.still);
    EXPECT_EQ(before.device, QStringLiteral("none"));
    EXPECT_EQ(before.quality, 90);
    EXPECT_EQ(before.focusAfterDevice, QStringLiteral("ComboBoxDevice"));

    const QString low = TempPath(QStringLiteral("low.jpg"));
    Capture(QStringLiteral("/page.html"), low);
    ExpectSettledStillPage(low);
    EXPECT_EQ(server.Requests().count(kMotoReport), 1) << server.Requests().join(' ').toStdString();
    EXPECT_TRUE(server.Header(QStringLiteral("/report"), "User-Agent").contains("Moto G (4)"));
    CloseWindow();

    // After a restart the same choices hold: for the next capture, and as
    // the dialog shows them; a higher quality makes a larger file.
    OpenWindow();
    const QString again = TempPath(QStringLiteral("again.jpg"));
    Capture(QStringLiteral("/page.html"), again);
    ExpectSettledStillPage(again);
    EXPECT_EQ(server.Requests().count(kMotoReport), 2);
    Shown restored;
    ChooseOptions([&restored](QDialog& dialog) {
        restored = ShownIn(dialog);
        Key(dialog, Qt::Key_Q, QStringLiteral("95"));
        PressKey(Active(dialog), Qt::Key_Return);
    });
    EXPECT_TRUE(restored.settle);
    EXPECT_TRUE(restored.still);
    EXPECT_EQ(restored.device, QStringLiteral("Moto G4"));
    EXPECT_EQ(restored.quality, 30);
    const QString high = TempPath(QStringLiteral("high.jpg"));
    Capture(QStringLiteral("/page.html"), high);
    ExpectSettledStillPage(high);
    EXPECT_EQ(Identify(high), Identify(again));
    EXPECT_GT(QFileInfo(high).size(), QFileInfo(again).size() * 3 / 2)
        << QFileInfo(high).size() << " bytes at 95, " << QFileInfo(again).size() << " at 30";
}

// A device draws at its own scale while the dialog's scale is 1 (as above);
// a scale set beside it is taken instead, as Pixcli takes "/scale".
TEST_F(CaptureOptionsTest, AScaleSetBesideTheDeviceIsTaken)
{
    OpenWindow();
    Capture(QStringLiteral("/"), TempPath(QStringLiteral("first.png")));
    ChooseOptions([](QDialog& dialog) {
        Choose(dialog, Qt::Key_V, QStringLiteral("Moto"));
        Key(dialog, Qt::Key_S, QStringLiteral("2"));
        PressKey(Active(dialog), Qt::Key_Return);
    });
    const QString file = TempPath(QStringLiteral("scaled.png"));
    Capture(QStringLiteral("/page.html"), file);
    const QImage picture = DecodeWithImageMagick(file);
    EXPECT_EQ(picture.width(), 360 * 2);
    EXPECT_TRUE(server.Requests().contains(QStringLiteral("/report?width=360&dpr=2&touch=5&mobile=true")))
        << server.Requests().join(' ').toStdString();
}

// Every access key of the dialog leads to one control only, and Tab goes
// through the controls as they stand, from top to bottom.
TEST_F(CaptureOptionsTest, AccessKeysAreUniqueAndTabFollowsTheLayout)
{
    OpenWindow();
    TEngineOptionsDialog dialog(Browser(), TWindowOptions(), Form());
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 30000));

    std::map<QChar, QString> keys;
    const auto note = [&keys](const QString& text) {
        const qsizetype mark = text.indexOf(u'&');
        if (mark < 0 || mark + 1 >= text.size())
            return;
        const QChar key = text.at(mark + 1).toUpper();
        EXPECT_FALSE(keys.count(key)) << "Alt+" << QString(key).toStdString() << ": " << keys[key].toStdString()
                                      << " and " << text.toStdString();
        keys[key] = text;
    };
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        note(button->text());
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        note(label->text());
    EXPECT_GE(keys.size(), 15u);

    dialog.findChild<QWidget*>("EditProxy")->setFocus(Qt::TabFocusReason);
    QStringList order{dialog.focusWidget()->objectName()};
    for (int i = 0; i < 14; ++i) {
        PressKey(dialog.windowHandle(), Qt::Key_Tab);
        order << dialog.focusWidget()->objectName();
    }
    EXPECT_EQ(order.join(' ').toStdString(),
              "EditProxy EditUserAgent EditLanguages CheckBoxJavaScript CheckBoxImages EditWaitFor EditDelay "
              "EditHide EditScale CheckBoxDark ComboBoxDevice CheckBoxSettle CheckBoxStill CheckBoxTrueColor "
              "EditQuality");
}

}  // namespace
