#include "browser/engine/engine_settings.h"
#include "browser/web_browser.h"
#include "core/browser/page_load_fixture.h"
#include "support/page_requests.h"
#include "support/engine_fixture.h"
#include "support/test_http_server.h"
#include "support/wait_until.h"

#include <memory>

namespace {

TEST(EngineSettingsChecks, OnlyWellFormedTextsReachTheEngine)
{
    struct Case {
        const char* proxy;
        bool usable;
    };
    const Case proxies[] = {
        {"", true},
        {"http://proxy.example.com:3128", true},
        {"socks5://127.0.0.1:1080", true},
        {"https://[::1]:8443", true},
        {"http://proxy:65535", true},
        {"http://proxy:65536", false},
        {"http://proxy:0", false},
        {"proxy.example.com:3128", false},
        {"ftp://proxy:21", false},
        {"http://proxy:3128 --disable-web-security", false},
        {"http://proxy:3128\n--no-sandbox", false},
        {"http://user:secret@proxy:3128", false},
        {"http://proxy:3128/path", false},
        {"http://-proxy:3128", false},
        {"--proxy-server=http://p:1", false},
    };
    for (const Case& c : proxies)
        EXPECT_EQ(ProxyProblem(QString::fromLatin1(c.proxy)).isEmpty(), c.usable) << c.proxy;

    TEngineSettings settings;
    EXPECT_EQ(EngineLaunchFlags(settings), QStringList());
    settings.Proxy = "http://127.0.0.1:8080";
    settings.Images = false;
    EXPECT_EQ(EngineLaunchFlags(settings),
              QStringList({"--proxy-server=http://127.0.0.1:8080", "--blink-settings=imagesEnabled=false"}));
    settings.Proxy = "http://127.0.0.1:8080 --single-process";
    EXPECT_EQ(EngineLaunchFlags(settings), QStringList({"--blink-settings=imagesEnabled=false"}));
}

class EngineSettingsTest : public PageLoadTest {};

TEST_F(EngineSettingsTest, ScriptsAndImagesFollowTheSettingsOfEachLoad)
{
    server.Serve("/", "<!doctype html><img src='/picture.png'><script>fetch('/script-ran')</script>"
                      "<p style='height:2000px'>page</p>");
    server.Serve("/picture.png",
                 QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQ"
                                        "DwAEhQGAhKmMIQAAAABJRU5ErkJggg=="),
                 "image/png");
    server.Serve("/script-ran", "ok", "text/plain");
    TWebBrowserActiveX& browser = MakeBrowser();
    TEngineSettings off;
    off.Images = false;
    browser.SetEngineSettings(off);
    PageRequest scriptsOff = RequestFor(server.Url("/?off"));
    scriptsOff.JavaScript = false;
    Load(browser, scriptsOff);
    const qint64 firstEngine = browser.EngineProcessId();
    // A script's request would have been made before the page completed;
    // give a late one a moment all the same.
    RunEventLoopFor(500);
    EXPECT_EQ(server.RequestCount("/picture.png"), 0);
    EXPECT_EQ(server.RequestCount("/script-ran"), 0);

    browser.SetEngineSettings(TEngineSettings{});
    Load(browser, RequestFor(server.Url("/?on")));
    EXPECT_NE(browser.EngineProcessId(), firstEngine) << "images are an engine flag: a new engine takes them";
    EXPECT_TRUE(WaitUntil([&] { return server.RequestCount("/script-ran") == 1; }, kLoadDeadlineMs));
    EXPECT_EQ(server.RequestCount("/picture.png"), 1);
}

TEST_F(EngineSettingsTest, WithoutScriptsAFontThatNeverComesEndsItsWaitAndThePageIsMeasured)
{
    // The deferred section is rendered by the measurement, and only then
    // asks for its font: the page's load has not waited for it.
    server.Serve("/", "<!doctype html><style>@font-face { font-family: never; src: url(/never.woff2); }</style>"
                      "<div style='height:3000px'>top</div>"
                      "<section style='content-visibility:auto; font-family:never'>deferred</section>");
    server.Hang("/never.woff2");
    TWebBrowserActiveX& browser = MakeBrowser();
    PageRequest request = RequestFor(server.Url("/"));
    request.JavaScript = false;
    Load(browser, request);
    ASSERT_NE(browser.Document(), nullptr);
    EXPECT_TRUE(browser.Document()->Measuring().FailureText().isEmpty())
        << browser.Document()->Measuring().FailureText().toStdString();
    EXPECT_EQ(server.RequestCount("/never.woff2"), 1) << "the font was not waited for";
    ASSERT_NE(browser.Document()->body(), nullptr);
    EXPECT_GT(browser.Document()->body()->scrollHeight, 3000);
}

TEST_F(EngineSettingsTest, PagesGoThroughTheProxy)
{
    // The test server stands in for the proxy: it is asked for the whole
    // address of a host that no resolver knows.
    server.Serve("http://pixelpress-proxy-test.invalid/", "<p>through the proxy</p>");
    TWebBrowserActiveX& browser = MakeBrowser();
    TEngineSettings settings;
    settings.Proxy = QStringLiteral("http://127.0.0.1:%1").arg(server.Port());
    browser.SetEngineSettings(settings);
    Load(browser, RequestFor("http://pixelpress-proxy-test.invalid/"));
    EXPECT_EQ(server.RequestCount("http://pixelpress-proxy-test.invalid/"), 1)
        << server.Requests().join(' ').toStdString();
}

}  // namespace
