#pragma once

#include <gtest/gtest.h>

#include "browser/web_browser.h"
#include "core/browser/browser_events.h"
#include "support/engine_fixture.h"
#include "support/test_http_server.h"
#include "support/wait_until.h"

#include <memory>

// Controls on the real engine that load pages from the test's own server.
class PageLoadTest : public EngineTest {
protected:
    static constexpr int kLoadDeadlineMs = 30000;

    // Loads the request's address and waits for its top-level completion.
    // The events are recorded for the control's whole life (the recorder
    // stays connected).
    void Load(TWebBrowserActiveX& browser, const PageRequest& request)
    {
        if (!events_)
            events_ = std::make_unique<BrowserEvents>(browser);
        const int before = events_->TopLevelCompletions();
        browser.Navigate2(request);
        Track(browser);
        ASSERT_TRUE(WaitUntil([&] { return events_->TopLevelCompletions() == before + 1; }, kLoadDeadlineMs))
            << request.Address.toStdString();
        EXPECT_TRUE(events_->failures.empty()) << events_->log.join('\n').toStdString();
    }

    void TearDown() override
    {
        EngineTest::TearDown();
        events_.reset();
    }

    TestHttpServer server;
    std::unique_ptr<BrowserEvents> events_;
};
