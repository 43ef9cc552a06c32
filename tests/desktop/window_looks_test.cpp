// How the window looks: its group titles over a gap in the frame, and one
// font family for the window and its dialogs.

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QMessageBox>

#include "desktop/window_fixture.h"
#include "frontend/text_font.h"

namespace {

class WindowLooksTest : public WindowTest {};

// The group's top line, seen right of its title, does not go on under it.
TEST_F(WindowLooksTest, GroupTitlesStandOverAGapInTheFrame)
{
    TPixelpressMainForm& window = OpenWindow();
    for (const char* name : {"CheckBoxSave", "CheckBoxThumb", "CheckBoxPrint"}) {
        SCOPED_TRACE(name);
        auto* title = Control<QCheckBox>(name);
        ASSERT_NE(title, nullptr);
        const QImage shot = window.grab().toImage();
        const QRect place(title->mapTo(&window, QPoint(0, 0)), title->size());
        // The frame's row: the darkest row just right of the title.
        const int x = place.right() + 8;
        int row = -1;
        int darkest = 256;
        for (int y = place.top(); y <= place.bottom(); ++y) {
            const int grey = qGray(shot.pixel(x, y));
            if (grey < darkest) {
                darkest = grey;
                row = y;
            }
        }
        ASSERT_GE(row, 0);
        const QRgb line = shot.pixel(x, row);
        ASSERT_NE(line, shot.pixel(x, place.top())) << "no frame line beside the title";
        // Under the title's text, the line's colour is not a line any more.
        int onLine = 0;
        const int from = place.left() + 20;
        for (int px = from; px < place.right() - 1; ++px)
            onLine += shot.pixel(px, row) == line;
        EXPECT_LT(onLine, (place.right() - 1 - from) / 4) << "the frame runs through the title";
        // The title does not reach far beyond its text.
        EXPECT_LE(title->width(), title->sizeHint().width());
    }
}

TEST_F(WindowLooksTest, TheWindowAndItsDialogsShareTheMappedFontFamily)
{
    TPixelpressMainForm& window = OpenWindow();
    const QString family = MsSansSerifFont(8, 96, QFont::Normal).family();
    EXPECT_EQ(window.font().family(), family);
    EXPECT_EQ(window.font().pixelSize(), 11);
    EXPECT_EQ(Control<QCheckBox>("CheckBoxOpen")->font().family(), family);
    // A box and a file dialog of the window.
    dialogs.Expect();
    Click("ButtonLoad");
    dialogs.Expect(DialogAnswerer::Cancel());
    Click("SpeedButtonSelect");
    ASSERT_TRUE(dialogs.WaitForDialogs(2));
    ASSERT_EQ(dialogs.Seen().size(), 2u);
    for (const SeenDialog& seen : dialogs.Seen())
        EXPECT_EQ(seen.fontFamily, family) << seen.title.toStdString();
    EXPECT_EQ(QApplication::font().family(), family);
}

}  // namespace
