/*
 * Owns the browsers of a test, destroys them at its end and then checks what their engines left
 * behind. The event loop has to run until the reaper has nothing pending before process groups and
 * profile folders are examined, as both may exist until then.
 */
#include "support/engine_fixture.h"

#include "browser/engine/chromium_process.h"
#include "browser/engine/engine_reaper.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

QStringList OwnProfileFolders()
{
    const QString prefix = ChromiumProcess::ProfilePrefix() + QString::number(::getpid()) + "-";
    return QDir::temp().entryList({prefix + "*"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

TWebBrowserActiveX& EngineTest::MakeBrowser()
{
    browsers_.push_back(std::make_unique<TWebBrowserActiveX>());
    return *browsers_.back();
}

void EngineTest::Track(const TWebBrowserActiveX& browser)
{
    if (browser.EngineProcessId() > 0)
        groups_.insert(browser.EngineProcessId());
}

void EngineTest::TearDown()
{
    // The process ids must be noted while the controls still exist.
    for (const auto& browser : browsers_)
        Track(*browser);
    browsers_.clear();
    // Engines end from the event loop, without anyone waiting for them.
    EXPECT_TRUE(WaitUntil([] { return EngineReaper::Pending() == 0; }, 30000)) << "engines still not reaped";
    for (const qint64 group : groups_)
        EXPECT_EQ(LiveProcessesInGroup(group), 0) << "engine process group " << group << " outlived its control";
    EXPECT_TRUE(OwnProfileFolders().isEmpty()) << OwnProfileFolders().join(", ").toStdString();
}
