// The window's output stage runs from the event loop, not on the stack of
// the engine's messages: while a box of the stage is open, the engine is
// still read and answered.

#include <QMessageBox>

#include "desktop/window_fixture.h"
#include "support/wait_until.h"

namespace {

class StageBesideEngineTest : public WindowTest {};

// The next capture's page is made while the success box is up, and the
// window's steps keep their order: the box while "Save Image" is still
// disabled, the return to idle after it.
TEST_F(StageBesideEngineTest, NextPageIsMadeWhileTheSuccessBoxIsUp)
{
    server.Serve(QStringLiteral("/"), "<!doctype html><body style='margin:0;background:#00ff00'>");
    OpenWindow();
    dialogs.SetProbe([this] { return WindowState(); });
    TypeInto("ComboBoxAddress", server.Url("/"));
    SetChecked("CheckBoxSave", true);
    TypeInto("EditFile", TempPath(QStringLiteral("page.png")));

    bool nextPageWhileUp = false;
    dialogs.Expect([&](QWidget* box) {
        // Long enough for the engine to make a page several times over.
        nextPageWhileUp = WaitUntil([&] { return Browser().HasNextPage(); }, 10000);
        DialogAnswerer::PressOk()(box);
    });
    Click("ButtonLoad");
    ASSERT_TRUE(dialogs.WaitForDialogs(1));
    EXPECT_TRUE(WaitIdle());
    TrackEngine();

    EXPECT_TRUE(nextPageWhileUp);
    ASSERT_EQ(dialogs.Seen().size(), 1u);
    EXPECT_EQ(dialogs.Seen()[0].icon, int(QMessageBox::Information));
    EXPECT_EQ(dialogs.Seen()[0].state, QStringLiteral("busy"));
}

}  // namespace
