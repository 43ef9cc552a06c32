#include "browser/web_browser.h"
#include "core/browser/browser_events.h"
#include "support/page_requests.h"
#include "support/engine_fixture.h"
#include "support/test_http_server.h"
#include "support/wait_until.h"

#include <QElapsedTimer>

#include <functional>
#include <map>

// "Stop", then a new navigation, at each stage of a first page's load: the
// second page's picture comes out, and nothing of the first page is heard
// after the second navigation began.

namespace {

constexpr int kDeadlineMs = 60000;
// The first page's late answers come this long after they were asked for;
// the test waits for them to have come before it looks at the events.
constexpr int kLateMs = 2500;
const QColor kSecondColour(0, 170, 0);

// Draws every page whose top-level document completes, at 800 pixels wide
// and its full height, and notes when each draw has ended.
class PageDrawer {
public:
    explicit PageDrawer(TWebBrowserActiveX& browser) : browser_(browser)
    {
        QObject::connect(&browser, &TWebBrowserActiveX::DocumentComplete, &browser,
                         [this](const TBrowserFrame& frame, const QString& url) {
                             if (browser_.IsTopLevel(frame))
                                 DrawPage(url);
                         });
    }

    std::map<QString, QImage> pictures;
    QStringList drawn;  // "<url>" or "<url>: <error>", as each draw ended
    QStringList started;

private:
    void DrawPage(const QString& url)
    {
        const TBrowserDocument* document = browser_.Document();
        const int height = std::max(document->body()->scrollHeight, document->documentElement()->scrollHeight);
        browser_.SetSize(800, height);
        QImage& picture = pictures[url] = QImage(800, height, QImage::Format_RGB16);
        started << url;
        browser_.Draw(picture, [this, url](const Result<void>& done) {
            drawn << (done ? url : url + ": " + done.FailureText());
        });
    }

    TWebBrowserActiveX& browser_;
};

struct Stage {
    const char* name;
    // Serves the first page at "/first".
    std::function<void(TestHttpServer&)> serve;
    // True once the first page's load has reached the stage.
    std::function<bool(const TestHttpServer&, const PageDrawer&)> reached;
};

class NavigationIdentityTest : public EngineTest {};

TEST_F(NavigationIdentityTest, StopAndNewNavigationAtEveryStageGiveOnlyTheNewPage)
{
    QString tallPage = "<!doctype html><body style='margin:0'>";
    for (int i = 0; i < 40; ++i)
        tallPage += QStringLiteral("<div style='height:1000px;background:hsl(%1,70%,50%)'></div>").arg(i * 37 % 360);
    const std::vector<Stage> stages{
        {"before the document answers",
         [](TestHttpServer& server) {
             server.Serve("/first", "<!doctype html><img src='/first.png'><p>first</p>", "text/html", 200, kLateMs);
         },
         [](const TestHttpServer& server, const PageDrawer&) { return server.RequestCount("/first") == 1; }},
        {"while a frame loads",
         [](TestHttpServer& server) {
             server.Serve("/first", "<!doctype html><iframe src='/first-frame'></iframe><img src='/first.png'>");
             server.Serve("/first-frame", "<p>frame</p>", "text/html", 200, kLateMs);
         },
         [](const TestHttpServer& server, const PageDrawer&) { return server.RequestCount("/first-frame") == 1; }},
        // The page's onload asks for an image that never comes: measuring
        // waits for it, for seconds.
        {"while measuring",
         [](TestHttpServer& server) {
             server.Hang("/first-late.png");
             server.Serve("/first", "<body><script>onload = () => { const late = new Image();"
                                    " late.src = '/first-late.png'; document.body.append(late); };</script></body>");
         },
         [](const TestHttpServer& server, const PageDrawer&) { return server.RequestCount("/first-late.png") == 1; }},
        {"while drawing a tall page", [tallPage](TestHttpServer& server) { server.Serve("/first", tallPage.toUtf8()); },
         [](const TestHttpServer&, const PageDrawer& drawer) { return !drawer.started.isEmpty(); }},
    };

    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        TestHttpServer server;
        stage.serve(server);
        server.Serve("/second", "<!doctype html><body style='margin:0;background:#00aa00'>"
                                "<img src='/second.png' width=20 height=20>");
        server.Serve("/second.png", "not a picture", "image/png");
        TWebBrowserActiveX& browser = MakeBrowser();
        browser.SetSize(800, 600);
        PageDrawer drawer(browser);
        BrowserEvents events(browser);

        browser.Navigate2(RequestFor(server.Url("/first")));
        Track(browser);
        ASSERT_TRUE(WaitUntil([&] { return stage.reached(server, drawer); }, kDeadlineMs));
        if (QString(stage.name) == "while measuring")
            RunEventLoopFor(500);  // the load stops just after the image was asked for
        const int firstTopLevel = events.TopLevelCompletions();
        events.log.clear();
        events.progressEvents.clear();
        QElapsedTimer sinceSecond;
        sinceSecond.start();

        browser.Stop();
        browser.Navigate2(RequestFor(server.Url("/second")));
        ASSERT_TRUE(WaitUntil([&] { return drawer.drawn.contains(server.Url("/second")); }, kDeadlineMs))
            << events.log.join("\n").toStdString();
        // Whatever the first page still had coming has come by now.
        RunEventLoopFor(int(std::max<qint64>(500, kLateMs + 500 - sinceSecond.elapsed())));

        EXPECT_EQ(firstTopLevel, QString(stage.name) == "while drawing a tall page" ? 1 : 0);
        EXPECT_EQ(drawer.drawn, QStringList{server.Url("/second")}) << "a draw of the first page ended";
        const QStringList expected{"status Opening page " + server.Url("/second") + "...", "status Done",
                                   "complete top " + server.Url("/second")};
        QStringList others = events.log;
        others.removeIf([](const QString& line) { return line.startsWith("progress "); });
        EXPECT_EQ(others, expected) << events.log.join("\n").toStdString();

        // Progress counts the second page's two requests only, and never
        // runs past its maximum.
        ASSERT_FALSE(events.progressEvents.empty());
        for (const auto& [progress, maximum] : events.progressEvents) {
            EXPECT_LE(progress, maximum);
            EXPECT_LE(maximum, 2);
        }
        EXPECT_EQ(events.progressEvents.back(), std::make_pair(2, 2));

        const QImage& picture = drawer.pictures[server.Url("/second")];
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.width(), 800);
        for (const QPoint at : {QPoint(400, 100), QPoint(799, picture.height() - 1)}) {
            const QColor seen = picture.pixelColor(at);
            EXPECT_TRUE(seen.red() < 8 && std::abs(seen.green() - kSecondColour.green()) <= 4 && seen.blue() < 8)
                << seen.name().toStdString() << " at " << at.x() << "," << at.y();
        }
    }
}

}  // namespace
