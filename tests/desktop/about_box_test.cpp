// The about box: its contents and version, the three ways it closes, and
// the links it and the window menu open.

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "about_form.h"
#include "desktop/recorded_opening.h"
#include "desktop/window_fixture.h"
#include "support/wait_until.h"

namespace {

// What the about box showed.
struct AboutSeen {
    bool isAboutForm = false;
    QString title;
    QSize size;
    QMap<QString, QString> texts;  // label name: text
    QString focused;
    QPoint centre;
};

class AboutBoxTest : public WindowTest {
protected:
    // Opens the about box from the window menu; answer runs on it.
    void OpenAboutBox(DialogAnswerer::Answer answer)
    {
        dialogs.Expect(std::move(answer));
        QMenu* menu = OpenWindowMenu();
        ASSERT_NE(menu, nullptr);
        ChooseFromBottom(menu, 1);
    }

    // Records the box, then does `close` to it.
    static DialogAnswerer::Answer Inspect(AboutSeen* seen, std::function<void(QDialog*)> close)
    {
        return [seen, close](QWidget* dialog) {
            auto* about = qobject_cast<TAboutForm*>(dialog);
            seen->isAboutForm = about != nullptr;
            if (!about)
                return;
            // The box is modal as soon as it shows; the focus moves into it
            // only once the window system has made it active, later on a
            // busy machine.
            if (!QTest::qWaitFor(
                    [about] { return QApplication::focusWidget() && about->isAncestorOf(QApplication::focusWidget()); },
                    10000))
                ADD_FAILURE() << "the focus did not enter the about box within 10 s";
            seen->title = about->windowTitle();
            seen->size = about->size();
            for (const QLabel* label : about->findChildren<QLabel*>())
                seen->texts.insert(label->objectName(), label->text());
            seen->focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            seen->centre = about->geometry().center();
            close(about);
        };
    }
};

struct ClosingWay {
    const char* name;
    std::function<void(QDialog*)> close;
};

TEST_F(AboutBoxTest, ShowsItsContentsAndClosesWithOkEnterAndEscape)
{
    auto& window = OpenWindow();
    const std::vector<ClosingWay> ways{
        {"OK",
         [](QDialog* box) {
             QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("ButtonOK")), Qt::LeftButton);
         }},
        {"Enter", [](QDialog*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
        {"Escape", [](QDialog*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
    };
    for (const ClosingWay& way : ways) {
        SCOPED_TRACE(way.name);
        AboutSeen seen;
        const size_t before = dialogs.Seen().size();
        OpenAboutBox(Inspect(&seen, way.close));
        ASSERT_TRUE(dialogs.WaitForDialogs(before + 1));
        ASSERT_TRUE(seen.isAboutForm);
        EXPECT_EQ(seen.title, QStringLiteral("About"));
        EXPECT_EQ(seen.size, QSize(317, 247));
        EXPECT_EQ(seen.texts.value(QStringLiteral("Label4")), QStringLiteral("Version: 1.5.2.0"));
        EXPECT_EQ(seen.texts.value(QStringLiteral("LabelProduct")), QStringLiteral("Pixelpress"));
        EXPECT_EQ(seen.texts.value(QStringLiteral("LabelMaker")), QStringLiteral("Norvalen"));
        EXPECT_EQ(seen.texts.value(QStringLiteral("LabelContact")), QStringLiteral("Contact us:"));
        EXPECT_EQ(seen.texts.value(QStringLiteral("LabelInternet")), QStringLiteral("Internet:"));
        EXPECT_EQ(seen.texts.value(QStringLiteral("LabelMail")), QStringLiteral("e-mail:"));
        EXPECT_EQ(seen.texts.value(QStringLiteral("Label9")), QStringLiteral("https://www.example.com/"));
        EXPECT_EQ(seen.texts.value(QStringLiteral("Label11")), QStringLiteral("support@example.com"));
        EXPECT_FALSE(seen.texts.value(QStringLiteral("LabelCopyright")).isEmpty());
        EXPECT_EQ(seen.focused, QStringLiteral("ButtonOK"));
        // Centred on the window.
        EXPECT_LE((seen.centre - window.geometry().center()).manhattanLength(), 2);
        // Closed, released, and the window usable again.
        EXPECT_TRUE(WaitUntil([&] { return window.findChildren<TAboutForm*>().isEmpty(); }, 10000));
        EXPECT_EQ(WindowState(), QStringLiteral("idle"));
    }
}

TEST_F(AboutBoxTest, LinksAndHomePageOpenWithTheDesktopsPrograms)
{
    RecordedOpening desktop;
    ASSERT_TRUE(desktop.IsReady());
    OpenWindow();

    // The two links of the about box, clicked as a user does.
    for (const char* link : {"Label9", "Label11"}) {
        const size_t before = dialogs.Seen().size();
        OpenAboutBox([link](QWidget* dialog) {
            auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(link));
            ASSERT_NE(label, nullptr);
            QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(4, label->height() / 2));
            qobject_cast<QDialog*>(dialog)->accept();
        });
        EXPECT_TRUE(dialogs.WaitForDialogs(before + 1));
        const QString opened = desktop.NextOpened();
        if (QLatin1String(link) == QLatin1String("Label9"))
            EXPECT_EQ(opened, QStringLiteral("https://www.example.com/"));
        else
            EXPECT_EQ(opened, QStringLiteral("mailto:support@example.com?subject=Pixelpress"));
    }

    // "Home Page" from the window menu.
    QMenu* menu = OpenWindowMenu();
    ASSERT_NE(menu, nullptr);
    ChooseFromBottom(menu, 2);
    EXPECT_EQ(desktop.NextOpened(), QStringLiteral("https://www.example.com/pixelpress/"));
}

}  // namespace
