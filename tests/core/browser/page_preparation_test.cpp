#include "browser/page_preparation.h"
#include "browser/page_settings.h"
#include "browser/web_browser.h"
#include "core/browser/page_load_fixture.h"
#include "support/page_requests.h"
#include "support/engine_fixture.h"
#include "support/test_http_server.h"
#include "support/wait_until.h"

#include <memory>

// What a page sees of the request it was loaded for: the steps before load.

namespace {

TEST(PageSettingsChecks, OnlyWellFormedTextsReachTheEngine)
{
    EXPECT_TRUE(LanguagesProblem("de-CH, en,fr").isEmpty());
    EXPECT_TRUE(LanguagesProblem("").isEmpty());
    EXPECT_FALSE(LanguagesProblem("en;q=0.5").isEmpty());
    EXPECT_FALSE(LanguagesProblem("en,").isEmpty());
    EXPECT_FALSE(LanguagesProblem("de CH").isEmpty());
    EXPECT_EQ(AcceptLanguageList(" de-CH , en"), "de-CH,en");

    EXPECT_TRUE(UserAgentProblem("Mozilla/5.0 (X11; Linux x86_64) Test/1").isEmpty());
    EXPECT_FALSE(UserAgentProblem("A\r\nX-Injected: 1").isEmpty());
    EXPECT_FALSE(UserAgentProblem(QString(513, 'a')).isEmpty());
    EXPECT_EQ(UsableUserAgent("A\r\nX-Injected: 1"), QString());
    EXPECT_EQ(UsableLanguages("en;q=0.5"), QString());
    EXPECT_EQ(UsableLanguages("de-CH, en"), QStringLiteral("de-CH, en"));
}

class PagePreparationTest : public PageLoadTest {};

TEST_F(PagePreparationTest, LanguagesAloneKeepTheEnginesUserAgent)
{
    server.Serve("/", "<p>page</p>");
    TWebBrowserActiveX& browser = MakeBrowser();
    PageRequest request = RequestFor(server.Url("/"));
    request.Languages = "pt-BR, en";
    Load(browser, request);
    EXPECT_TRUE(server.Header("/", "Accept-Language").startsWith("pt-BR,en")) << server.Header("/", "Accept-Language").toStdString();
    EXPECT_TRUE(server.Header("/", "User-Agent").contains("Chrome/")) << server.Header("/", "User-Agent").toStdString();
    EXPECT_TRUE(browser.EngineVersion().contains("Chrome/")) << browser.EngineVersion().toStdString();
}

// The request's user agent reaches the page's requests; a malformed one
// never does, and the page sees the engine's own.
TEST_F(PagePreparationTest, TheRequestsUserAgentOnlyWhenUsable)
{
    server.Serve("/", "<p>page</p>");
    server.Serve("/bad", "<p>page</p>");
    TWebBrowserActiveX& browser = MakeBrowser();
    PageRequest request = RequestFor(server.Url("/"));
    request.UserAgent = "Pixelpress-Test/2 (request)";
    Load(browser, request);
    EXPECT_EQ(server.Header("/", "User-Agent"), "Pixelpress-Test/2 (request)");
    request = RequestFor(server.Url("/bad"));
    request.UserAgent = "A\r\nX-Injected: 1";
    Load(browser, request);
    EXPECT_TRUE(server.Header("/bad", "User-Agent").contains("Chrome/")) << server.Header("/bad", "User-Agent").toStdString();
}

}  // namespace
