/*
 * Checks which number boxes of the window complain about a bad text when the focus leaves them.
 * Each case enables a thumbnail box through its rule button, types a text, leaves with Tab and
 * then expects either an error dialog with the exact text or no dialog at all. The window stays
 * open over all cases, so dialogs are counted from the number seen before each one.
 */
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QTest>

#include "desktop/window_fixture.h"
#include "support/wait_until.h"

namespace {

class NumberCheckTest : public WindowTest {
protected:
    // Types text into the box and leaves it with Tab, as a user does.
    void TypeAndLeave(const char* name, const QString& text)
    {
        TypeInto(name, text);
        // The key goes to whatever widget has the focus, so TypeInto must have left the focus in
        // the box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
};

struct NumberCase {
    const char* box;
    const char* rule;  // the thumbnail rule that enables the box
    QString text;
    QString error;  // empty: the text passes
};

TEST_F(NumberCheckTest, LeavingAThumbnailBoxChecksItsText)
{
    // The accepted decimal point is the system locale's. Where it is a comma, "12,5" passes and
    // "12.5" is refused, so the cases are built from both signs.
    const QString point = QLocale::system().decimalPoint();
    const QString otherPoint = point == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(",");
    const std::vector<NumberCase> cases = {
        {"EditThumbWidth", "RadioButtonThumbWidth", "12a", "\"12a\" is not valid integer value!"},
        {"EditThumbWidth", "RadioButtonThumbWidth", "250", ""},
        {"EditThumbHeight", "RadioButtonThumbHeight", "x", "\"x\" is not valid integer value!"},
        {"EditThumbHeight", "RadioButtonThumbHeight", "99999", ""},
        {"EditPercent", "RadioButtonThumbPer", "12" + point + "5", ""},
        {"EditPercent", "RadioButtonThumbPer", "12" + otherPoint + "5",
         "\"12" + otherPoint + "5\" is not valid floating point value!"},
        {"EditPercent", "RadioButtonThumbPer", "", "\"\" is not valid floating point value!"},
    };
    OpenWindow();
    Click("CheckBoxThumb");
    for (const NumberCase& number : cases) {
        SCOPED_TRACE(std::string(number.box) + " " + number.text.toStdString());
        Click(number.rule);
        const size_t before = dialogs.Seen().size();
        if (!number.error.isEmpty())
            dialogs.Expect();
        TypeAndLeave(number.box, number.text);
        if (number.error.isEmpty()) {
            // There is nothing to wait for here. The 300 ms give an unwanted dialog time to appear
            // and be counted.
            RunEventLoopFor(300);
            EXPECT_EQ(dialogs.Seen().size(), before);
            continue;
        }
        ASSERT_TRUE(dialogs.WaitForDialogs(before + 1));
        const SeenDialog& seen = dialogs.Seen().back();
        EXPECT_EQ(seen.title, QStringLiteral("Pixelpress"));
        EXPECT_EQ(seen.text, number.error);
        EXPECT_EQ(seen.icon, int(QMessageBox::Critical));
        EXPECT_EQ(WindowState(), QStringLiteral("idle"));
    }
}

// The other number boxes take their values from their up-downs only.
TEST_F(NumberCheckTest, OtherNumberBoxesAreNotChecked)
{
    OpenWindow();
    Click("CheckBoxSave");
    Click("RadioButtonCustom");
    // Neither text is a whole number, so a check on these boxes would open a dialog.
    TypeAndLeave("EditWidth", QStringLiteral("7b"));
    TypeAndLeave("EditHeight", QStringLiteral("zz"));
    RunEventLoopFor(300);
    EXPECT_TRUE(dialogs.Seen().empty());
}

}  // namespace
