#include "browser/engine/engine_error_tail.h"
#include "browser/web_browser.h"
#include "core/browser/browser_events.h"
#include "support/engine_fixture.h"
#include "support/page_requests.h"
#include "support/test_http_server.h"
#include "support/wait_until.h"

#include <QFile>
#include <QTemporaryDir>

// An engine that dies at start says why on its standard error; the failure
// quotes that line, and says only that the engine ended when there is none.

namespace {

TEST(EngineErrorLine, TheLineThatSaysWhyTheEngineEnded)
{
    const QByteArray chatter = "[31:31:1219/183000.104:ERROR:bus.cc(407)] Failed to connect to the bus\n"
                               "[31:40:1219/183000.120:WARNING:dns_config_service_linux.cc(427)] Failed to read\n";
    const QByteArray info = "[1:1:1219/1.1:INFO:a.cc(1)] chatter\n";
    const struct {
        const char* name;
        QByteArray tail;
        QString line;
    } cases[] = {
        {"nothing written", "", ""},
        {"a wrapper's plain line", "chromium: error while loading shared libraries: libnss3.so\n",
         "chromium: error while loading shared libraries: libnss3.so"},
        {"Chromium's fatal line after its chatter",
         chatter + "[31:31:1219/183000.2:FATAL:zygote_host_impl_linux.cc(127)] No usable sandbox! Update your kernel\n"
             + "plain line after it\n",
         "No usable sandbox! Update your kernel"},
        {"chatter alone", chatter, ""},
        {"no line feed at the end", "\n\n  engine gone  ", "engine gone"},
        {"control characters", "bad\tline\x1b[0m\r\n", "bad line [0m"},
        {"a long line", QByteArray(300, 'x') + '\n', QString(197, u'x') + QStringLiteral("...")},
        {"a plain line before the last lines", "old news\n" + info.repeated(EngineErrorTail::kKeptLines), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MeaningfulErrorLine(c.tail), c.line);
    }
}

class EngineThatCannotStart : public EngineTest {
protected:
    // An engine program that writes what to its standard error and exits.
    QString Engine(const QByteArray& what)
    {
        const QString path = folder_.filePath(QStringLiteral("engine-%1").arg(++engines_));
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '" + what + "' >&2\nexit 1\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QTemporaryDir folder_;
    int engines_ = 0;
    TestHttpServer server_;
};

TEST_F(EngineThatCannotStart, QuotesTheLineItWroteOrSaysItEnded)
{
    server_.Serve("/", "<p>page</p>");
    const struct {
        QByteArray written;
        QString reason;
    } cases[] = {
        {"Cannot use the sandbox here\\n", "The web engine ended unexpectedly (\"Cannot use the sandbox here\")"},
        {"[9:9:1219/1.1:ERROR:bus.cc(407)] Failed to connect to the bus\\n"
         "[9:9:1219/1.2:FATAL:zygote_host_impl_linux.cc(127)] No usable sandbox!\\n",
         "The web engine ended unexpectedly (\"No usable sandbox!\")"},
        {"", "The web engine ended unexpectedly"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        TWebBrowserActiveX& browser = MakeBrowser();
        BrowserEvents events(browser);
        browser.SetEngineCandidates({Engine(c.written)});
        const QString url = server_.Url("/");
        browser.Navigate2(RequestFor(url));
        ASSERT_TRUE(WaitUntil([&] { return !events.engineFailures.empty(); }, 20000))
            << events.log.join('\n').toStdString();
        EXPECT_EQ(events.engineFailures,
                  std::vector<QString>{c.reason + QStringLiteral(" while loading \"%1\".").arg(url)});
    }
}

}  // namespace
