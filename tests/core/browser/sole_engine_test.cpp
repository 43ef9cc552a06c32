#include "browser/engine/browser_engine.h"
#include "browser/engine/chromium_process.h"
#include "browser/engine/engine_reaper.h"
#include "browser/engine/engine_settings.h"
#include "browser/engine/engine_source.h"
#include "browser/engine/process_table.h"
#include "browser/web_browser.h"
#include "core/browser/browser_events.h"
#include "support/engine_fixture.h"
#include "support/page_requests.h"
#include "support/test_http_server.h"
#include "support/wait_until.h"

#include <QFile>
#include <QTemporaryDir>

#include <optional>

// An engine of our own that serves one control alone: its pages, the
// engine's first tab among them, draw only the frames they are given.
namespace {

constexpr int kDeadlineMs = 60000;
constexpr int kWidth = 400;
constexpr int kHeight = 300;

bool HeadlessShellInstalled()
{
    return ChromiumProcess::RunsOffTheRecord(ChromiumProcess::Locate(ChromiumProcess::DefaultCandidates()));
}

// The page processes alive in the engine's process group.
int Renderers(qint64 group)
{
    int renderers = 0;
    for (const ProcessEntry& entry : ProcessTable()) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry.pid));
        if (entry.group == group && entry.alive && commandLine.open(QIODevice::ReadOnly)
            && commandLine.readAll().contains("--type=renderer"))
            ++renderers;
    }
    return renderers;
}

class SoleEngineTest : public EngineTest {
protected:
    // Loads path at kWidth x kHeight and draws its viewport; the picture, or
    // nothing on a failure (reported).
    std::optional<QImage> LoadAndDraw(TWebBrowserActiveX& browser, BrowserEvents& events, const QString& path)
    {
        const int before = events.TopLevelCompletions();
        browser.SetSize(kWidth, kHeight);
        browser.Navigate2(RequestFor(server.Url(path)));
        Track(browser);
        if (!WaitUntil([&] { return events.TopLevelCompletions() == before + 1; }, kDeadlineMs)) {
            ADD_FAILURE() << path.toStdString() << " did not load";
            return std::nullopt;
        }
        QImage picture(kWidth, kHeight, QImage::Format_RGB32);
        picture.fill(Qt::white);
        std::optional<QString> failure;
        browser.Draw(picture, [&](const Result<void>& done) { failure = done.FailureText(); });
        if (!WaitUntil([&] { return failure.has_value(); }, kDeadlineMs) || !failure->isEmpty()) {
            ADD_FAILURE() << path.toStdString()
                          << " not drawn: " << failure.value_or(QStringLiteral("no answer")).toStdString();
            return std::nullopt;
        }
        return picture;
    }

    TestHttpServer server;
};

const QByteArray kGreenPage =
    "<!doctype html><title>green</title><style>html,body{margin:0;background:#00ff00}</style><p>page</p>";

TEST(SoleEngineFlags, TheSoleEngineDrawsOurFramesOnTopOfTheSettingsFlags)
{
    const std::vector<TEngineSettings> settings{{}, {QStringLiteral("http://127.0.0.1:3128"), false}};
    for (const TEngineSettings& setting : settings) {
        EXPECT_EQ(SoleEngineLaunchFlags(setting), EngineLaunchFlags(setting)
                                                      << QString::fromLatin1(ChromiumProcess::kOurFramesFlag));
    }
}

// The full browser draws its own frames: the flag goes to the headless
// shell alone. Each stand-in program writes its arguments down and ends.
TEST(SoleEngineFlags, OnlyTheHeadlessShellIsToldToDrawOurFrames)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct {
        const char* program;
        bool toldOurFrames;
    } cases[] = {{"chromium-headless-shell", true}, {"chromium", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const QString program = folder.filePath(QString::fromLatin1(c.program));
        const QString written = program + QStringLiteral(".arguments");
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(written) + ".part'\nmv '"
                     + QFile::encodeName(written) + ".part' '" + QFile::encodeName(written) + "'\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        {
            ChromiumProcess process(program, SoleEngineLaunchFlags(TEngineSettings()));
            EXPECT_EQ(process.AllFramesOurs(), c.toldOurFrames);
            ASSERT_TRUE(WaitUntil([&] { return QFile::exists(written); }, kDeadlineMs));
        }
        EngineReaper::ReapAll(kDeadlineMs);
        QFile arguments(written);
        ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = arguments.readAll().split('\n');
        EXPECT_EQ(lines.contains(ChromiumProcess::kOurFramesFlag), c.toldOurFrames);
        EXPECT_TRUE(lines.contains("--remote-debugging-pipe"));
    }
}

// The first page takes the engine's own first tab: one page process, and the
// page is drawn (on our frames) as on an engine shared as a list's.
TEST_F(SoleEngineTest, FirstPageTakesTheEnginesFirstTabAndDrawsOnOurFrames)
{
    if (!HeadlessShellInstalled())
        GTEST_SKIP() << "pages on frames of our own need chromium-headless-shell";
    server.Serve("/", kGreenPage);
    TWebBrowserActiveX& alone = MakeBrowser();
    BrowserEvents aloneEvents(alone);
    const std::optional<QImage> ours = LoadAndDraw(alone, aloneEvents, "/");
    ASSERT_TRUE(ours.has_value());
    EXPECT_EQ(Renderers(alone.EngineProcessId()), 1);

    TWebBrowserActiveX& sharing = MakeBrowser();
    sharing.UseEngineSource(EngineSource::Own());
    BrowserEvents sharingEvents(sharing);
    const std::optional<QImage> shared = LoadAndDraw(sharing, sharingEvents, "/");
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(*ours, *shared);
    EXPECT_EQ(ours->pixel(kWidth - 1, kHeight - 1), qRgb(0, 255, 0));

    // The next page on the same engine is drawn too, on a page of its own.
    server.Serve("/next", kGreenPage);
    const std::optional<QImage> next = LoadAndDraw(alone, aloneEvents, "/next");
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(*next, *ours);
}

// A control given such an engine makes its pages in contexts of its own;
// they too draw only our frames, so they are given them.
TEST_F(SoleEngineTest, PageOfAControlGivenSuchAnEngineIsDrawn)
{
    if (!HeadlessShellInstalled())
        GTEST_SKIP() << "pages on frames of our own need chromium-headless-shell";
    server.Serve("/", kGreenPage);
    auto engine = std::make_shared<BrowserEngine>(ChromiumProcess::Locate(ChromiumProcess::DefaultCandidates()),
                                                  SoleEngineLaunchFlags(TEngineSettings()));
    groups_.insert(engine->ProcessId());
    TWebBrowserActiveX& browser = MakeBrowser();
    browser.UseEngine(engine);
    BrowserEvents events(browser);
    const std::optional<QImage> picture = LoadAndDraw(browser, events, "/");
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->pixel(kWidth - 1, kHeight - 1), qRgb(0, 255, 0));
}

}  // namespace
