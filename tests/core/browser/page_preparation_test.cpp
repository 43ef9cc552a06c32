/*
 * Checks the texts a request may carry first as plain functions, then by what really arrives at a
 * local server. The Problem functions return an empty string for good text, and the Usable ones
 * return the text itself or an empty string. The engine tests load a page through the fixture's
 * Load, which waits for completion, and then read the recorded request headers or the document's
 * measuring result.
 */
#include "browser/prepare/page_preparation.h"
#include "browser/prepare/page_settings.h"
#include "browser/web_browser.h"
#include "core/browser/page_load_fixture.h"
#include "support/page_requests.h"
#include "support/engine_fixture.h"
#include "support/test_http_server.h"
#include "support/wait_until.h"

#include <QElapsedTimer>

#include <memory>

// What a page sees of the request it was loaded for: the steps before load.

namespace {

TEST(PageSettingsChecks, OnlyWellFormedTextsReachTheEngine)
{
    EXPECT_TRUE(LanguagesProblem("de-CH, en,fr").isEmpty());
    EXPECT_TRUE(LanguagesProblem("").isEmpty());
    // Weights, a trailing comma and a space inside a tag are refused; spaces around the commas are
    // fine.
    EXPECT_FALSE(LanguagesProblem("en;q=0.5").isEmpty());
    EXPECT_FALSE(LanguagesProblem("en,").isEmpty());
    EXPECT_FALSE(LanguagesProblem("de CH").isEmpty());
    EXPECT_EQ(AcceptLanguageList(" de-CH , en"), "de-CH,en");

    EXPECT_TRUE(UserAgentProblem("Mozilla/5.0 (X11; Linux x86_64) Test/1").isEmpty());
    EXPECT_FALSE(UserAgentProblem("A\r\nX-Injected: 1").isEmpty());
    EXPECT_FALSE(UserAgentProblem(QString(513, 'a')).isEmpty());
    EXPECT_EQ(UsableUserAgent("A\r\nX-Injected: 1"), QString());
    EXPECT_EQ(UsableLanguages("en;q=0.5"), QString());
    // The text comes back as written, space included; AcceptLanguageList is what removes the
    // spaces.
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
    // Only the start is compared, because the engine may add weights such as ";q=0.9" to the list.
    EXPECT_TRUE(server.Header("/", "Accept-Language").startsWith("pt-BR,en"))
        << server.Header("/", "Accept-Language").toStdString();
    EXPECT_TRUE(server.Header("/", "User-Agent").contains("Chrome/")) << server.Header("/", "User-Agent").toStdString();
    EXPECT_TRUE(browser.EngineVersion().contains("Chrome/")) << browser.EngineVersion().toStdString();
}

// The request's user agent reaches the page's requests; a malformed one
// never does, and the page sees the engine's own.
TEST_F(PagePreparationTest, TheRequestsUserAgentOnlyWhenUsable)
{
    server.Serve("/", "<p>page</p>");
    // A second path keeps the headers of the two loads apart.
    server.Serve("/bad", "<p>page</p>");
    TWebBrowserActiveX& browser = MakeBrowser();
    PageRequest request = RequestFor(server.Url("/"));
    request.UserAgent = "Pixelpress-Test/2 (request)";
    Load(browser, request);
    EXPECT_EQ(server.Header("/", "User-Agent"), "Pixelpress-Test/2 (request)");
    request = RequestFor(server.Url("/bad"));
    request.UserAgent = "A\r\nX-Injected: 1";
    Load(browser, request);
    // The same control loaded the page before with its own user agent, so this also shows that the
    // earlier one does not linger.
    EXPECT_TRUE(server.Header("/bad", "User-Agent").contains("Chrome/"))
        << server.Header("/bad", "User-Agent").toStdString();
}

// Without a time limit of the run, a wait after load and a script's promise
// give up after the request's wait limit, naming what they waited for; the
// page's completion carries the failure.
TEST_F(PagePreparationTest, WaitsWithoutATimeLimitEndAtTheRequestsWaitLimit)
{
    // Each case fills either waitFor or script and leaves the other empty, so just one wait can
    // run out.
    struct Case {
        const char* waitFor;
        const char* script;
        const char* failure;
    };
    const Case cases[] = {
        {"#never", "", "No element matching \"#never\" became visible within 2 seconds"},
        {"", "new Promise(() => {})", "The script \"new Promise(() => {})\" did not finish within 2 seconds"},
    };
    server.Serve("/", "<p>page</p>");
    TWebBrowserActiveX& browser = MakeBrowser();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        PageRequest request = RequestFor(server.Url("/"));
        request.WaitFor = QString::fromLatin1(c.waitFor);
        request.Script = QString::fromLatin1(c.script);
        // 2000 ms is the "2 seconds" in both expected texts; change them together.
        request.WaitLimitMs = 2000;
        QElapsedTimer clock;
        clock.start();
        // Load also expects no failure event, so the page must complete normally even though its
        // wait ran out.
        Load(browser, request);
        // The lower bound leaves 100 ms of slack below the limit and proves that the wait was
        // really held. The upper one stays well under the fixture's 30 seconds, so a wait that
        // ignores the limit is noticed.
        EXPECT_GE(clock.elapsed(), 1900);
        EXPECT_LT(clock.elapsed(), 15000);
        ASSERT_NE(browser.Document(), nullptr);
        EXPECT_EQ(browser.Document()->Measuring().FailureText(), QString::fromLatin1(c.failure));
    }
}

}  // namespace
