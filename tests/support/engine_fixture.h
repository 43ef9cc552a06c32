#pragma once

#include "browser/engine/chromium_process.h"

#include "browser/web_browser.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

// Base of every test that runs the real engine. Controls are made through
// MakeBrowser; after each test no process of any engine started here is left
// and no profile folder of this process remains.
class EngineTest : public ::testing::Test {
protected:
    void TearDown() override;

    TWebBrowserActiveX& MakeBrowser();
    // Notes the engine a control runs now (call after a navigation started),
    // so its process group is checked at the end.
    void Track(const TWebBrowserActiveX& browser);

    std::vector<std::unique_ptr<TWebBrowserActiveX>> browsers_;
    std::set<qint64> groups_;
};

// The profile folders of this process left in the temporary folder.
QStringList OwnProfileFolders();
