/*
 * Throws exceptions out of Qt event handlers and checks what the user gets to see. The fixture
 * queues each throw on the application object, waits until a condition supplied by the test
 * reports it shown, then requires a second timer to fire. One test clears the presenter so that a
 * message box opens and is recorded; the other installs a presenter and expects no box. The
 * presenter and the display name outlive a test, so the fixture sets both again afterwards.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTimer>

#include <functional>
#include <new>
#include <stdexcept>

#include "base/capture_error.h"
#include "frontend/application.h"
#include "support/failing_error_presenter.h"
#include "support/message_box_answerer.h"
#include "support/wait_until.h"

// The error boundary of both programs, driven for real: a timer's handler
// throws, the box opens on Qt's offscreen platform and is answered as a user
// would answer it.
namespace {

constexpr int kDeadlineMs = 30000;

class FrontendErrorBoundary : public ::testing::Test {
protected:
    void SetUp() override
    {
        title_ = QGuiApplication::applicationDisplayName();
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Pixelpress"));
    }
    void TearDown() override
    {
        // Runs after a failed ASSERT too, so a presenter that refers to a test's local variables
        // is not left installed once they are gone.
        SetApplicationErrorPresenter(FailTheRunningTest);
        QGuiApplication::setApplicationDisplayName(title_);
    }

    // Throws from a timer's handler, waits until it has been shown, then
    // shows that the event loop goes on: a later event is still delivered.
    static void ThrowFromAHandlerAndGoOn(const std::function<void()>& raise, const std::function<bool()>& shown)
    {
        // Only queued here; the throw happens while WaitUntil lets events run.
        QTimer::singleShot(0, qApp, raise);
        ASSERT_TRUE(WaitUntil(shown, kDeadlineMs)) << "the error was never shown";
        bool later = false;
        QTimer::singleShot(0, qApp, [&later] { later = true; });
        ASSERT_TRUE(WaitUntil([&later] { return later; }, kDeadlineMs)) << "the event loop stopped";
        // Gives a second box or a repeated presentation time to turn up before the caller counts
        // them.
        RunEventLoopFor(200);
    }

private:
    QString title_;
};

TEST_F(FrontendErrorBoundary, AnErrorLeavingAHandlerShowsOneBoxAndTheLoopGoesOn)
{
    struct Case {
        const char* name;
        std::function<void()> raise;
        QString text;
    };
    // The expected text is not always the thrown one: "exceeded 2" gains a full stop, "extention!"
    // keeps its own mark, empty stays empty, and bad_alloc gets a fixed sentence.
    const Case cases[] = {
        {"letter at the end", [] { throw CaptureError(QStringLiteral("Cannot open clipboard")); },
         QStringLiteral("Cannot open clipboard.")},
        {"exclamation mark at the end", [] { throw CaptureError(QStringLiteral("Unsupported file extention!")); },
         QStringLiteral("Unsupported file extention!")},
        {"empty text", [] { throw CaptureError(QString()); }, QString()},
        {"standard exception", [] { throw std::runtime_error("Disk quota exceeded 2"); },
         QStringLiteral("Disk quota exceeded 2.")},
        {"memory ran out", [] { throw std::bad_alloc(); }, QStringLiteral("Out of memory.")},
    };
    SetApplicationErrorPresenter({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new answerer for each case, since boxes left from the previous one would end the wait
        // at once.
        MessageBoxAnswerer answerer(kDeadlineMs);
        ThrowFromAHandlerAndGoOn(c.raise, [&answerer] { return !answerer.Boxes().empty(); });
        ASSERT_FALSE(answerer.TimedOut());
        // Fatal, because front() below needs an element.
        ASSERT_EQ(answerer.Boxes().size(), 1u);
        const MessageBoxAnswerer::Box& box = answerer.Boxes().front();
        EXPECT_EQ(box.caption, QStringLiteral("Pixelpress"));
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

TEST_F(FrontendErrorBoundary, AnInstalledPresenterShowsTheErrorInsteadOfTheBox)
{
    QStringList presented;
    SetApplicationErrorPresenter([&presented](const QString& text) { presented << text; });
    MessageBoxAnswerer answerer(kDeadlineMs);
    ThrowFromAHandlerAndGoOn([] { throw CaptureError(QStringLiteral("Printer is not available")); },
                             [&presented] { return !presented.isEmpty(); });
    EXPECT_EQ(presented, QStringList{QStringLiteral("Printer is not available.")});
    EXPECT_TRUE(answerer.Boxes().empty());
}

}  // namespace
