/*
 * Follows a source through Engine(), which hands out a shared engine or throws CaptureError, and
 * Live(), which is null while no engine runs. The first two tests need no browser: one makes the
 * start fail, the other reads only the remote name. The last runs real processes and shares one
 * engine between two sources, so a single kill shows how each of them reacts to the loss.
 */
#include "browser/engine/engine_source.h"

#include "browser/engine/browser_engine.h"
#include "browser/engine/chromium_process.h"
#include "base/capture_error.h"
#include "support/engine_fixture.h"
#include "support/wait_until.h"

#include <csignal>

// Where engines come from: our own, started again after a loss; a remote one,
// connected to; one given, never replaced.

namespace {

constexpr int kDeadlineMs = 30000;

TEST(EngineSource, OwnEngineWithoutAnInstalledProgramNamesThePackage)
{
    const std::shared_ptr<EngineSource> source = EngineSource::Own();
    source->SetCandidates({QStringLiteral("/nonexistent/chromium")});
    try {
        source->Engine();
        // Reached only if Engine() returned instead of throwing, so a silent success fails the
        // test too.
        ADD_FAILURE() << "an engine was started";
    } catch (const CaptureError& error) {
        EXPECT_TRUE(error.text().contains(QLatin1String(ChromiumProcess::kPreferredPackage))) << error.what();
    }
    EXPECT_EQ(source->Live(), nullptr);
    EXPECT_FALSE(source->IsRemote());
}

TEST(EngineSource, RemoteEngineIsNamedByItsEndpointOnly)
{
    const std::optional<DevToolsEndpoint> endpoint = DevToolsEndpoint::Parse(
        QStringLiteral("ws://127.0.0.1:9/devtools/browser/secret-token"));
    ASSERT_TRUE(endpoint);
    const std::shared_ptr<EngineSource> source = EngineSource::Remote(*endpoint);
    EXPECT_TRUE(source->IsRemote());
    // The path after host and port is left out of the name, so its last part cannot show up
    // wherever the name is printed.
    EXPECT_EQ(source->RemoteName(), QStringLiteral("ws://127.0.0.1:9"));
}

class EngineSourceTest : public EngineTest {};

// Lost engines: our own is started again, with the flags asked for; a given
// one is not replaced.
TEST_F(EngineSourceTest, OwnEngineIsReplacedOnceLostAndAGivenOneIsNot)
{
    const std::shared_ptr<EngineSource> source = EngineSource::Own();
    const std::shared_ptr<BrowserEngine> first = source->Engine();
    groups_.insert(first->ProcessId());
    EXPECT_EQ(source->Engine(), first) << "a living engine is kept";
    const std::shared_ptr<EngineSource> given = EngineSource::Given(first);
    EXPECT_EQ(given->Engine(), first);

    ::kill(pid_t(first->ProcessId()), SIGKILL);
    // The kill returns before the loss has been noticed, so the checks below must wait for
    // IsLost().
    ASSERT_TRUE(WaitUntil([&] { return first->IsLost(); }, kDeadlineMs));
    EXPECT_EQ(source->Live(), nullptr);
    const std::shared_ptr<BrowserEngine> second = source->Engine();
    groups_.insert(second->ProcessId());
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->IsLost());
    EXPECT_THROW(given->Engine(), CaptureError);

    const std::shared_ptr<BrowserEngine> flagged = source->Engine(
        {QStringLiteral("--blink-settings=imagesEnabled=false")});
    groups_.insert(flagged->ProcessId());
    // second is still alive here, so the changed flags alone bring about the new engine.
    EXPECT_NE(flagged, second) << "other launch flags need another engine";
}

}  // namespace
