#include <gtest/gtest.h>

#include <memory>

#include "desktop/window_fixture.h"
#include "frontend/application.h"
#include "program_looks.h"
#include "support/xvfb_server.h"

namespace {

// The window is shown on an X server of the tests' own, started when the
// tests run (not when they are only listed) and stopped after them.
class DisplayEnvironment final : public ::testing::Environment {
public:
    DisplayEnvironment(int argc, char** argv) : argc_(argc), argv_(argv) {}

    void SetUp() override
    {
        display_ = std::make_unique<XvfbServer>(kTestScreenSize);
        ASSERT_TRUE(display_->IsRunning()) << "Xvfb did not start";
        qputenv("DISPLAY", display_->Display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qunsetenv("WAYLAND_DISPLAY");
        app_ = std::make_unique<TApplication>(argc_, argv_);
        QApplication::setApplicationName(QStringLiteral("Pixelpress"));
        SetUpProgramLooks();
        // A test closes windows; the application must stay for the next one.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void TearDown() override
    {
        app_.reset();
        display_.reset();
    }

private:
    int argc_;
    char** argv_;
    std::unique_ptr<XvfbServer> display_;
    std::unique_ptr<TApplication> app_;
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment(argc, argv));
    return RUN_ALL_TESTS();
}
