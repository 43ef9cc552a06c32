// Pixcli options that give a page a browser context of its own: /insecure
// (certificate errors ignored) and /proxy (its requests through a proxy),
// each shown by the picture and by what the test's servers saw, on its own
// page only, also in a list whose other pages share the engine.

#include <gtest/gtest.h>

#include <QImage>

#include "cli/e2e/list_reports.h"
#include "cli/e2e/pixcli_run.h"
#include "support/decoders.h"
#include "support/picture_compare.h"
#include "support/socks_page_proxy.h"
#include "support/tls_page_server.h"

namespace {

const QByteArray kGreenPage = "<!doctype html><body style='margin:0;background:#00ff00'>";
const QByteArray kRedPage = "<!doctype html><body style='margin:0;background:#ff0000'>";

void ExpectColour(const QString& file, QColor colour)
{
    SCOPED_TRACE(file.toStdString());
    const QImage picture = DecodeIndependently(file);
    ASSERT_FALSE(picture.isNull());
    for (const QPoint point : {QPoint(0, 0), QPoint(picture.width() / 2, picture.height() / 2)})
        EXPECT_TRUE(Near(picture.pixelColor(point), colour))
            << point.x() << "," << point.y() << " is " << picture.pixelColor(point).name().toStdString();
}

class PixcliPageContext : public PixcliEndToEnd {
protected:
    QString Line(const QString& url, const QString& image, const QString& more = QString()) const
    {
        return "/u=" + url + " /i=" + Out(image) + (more.isEmpty() ? QString() : " " + more);
    }
};

// Today's failure without the option; with it, the page is captured.
TEST_F(PixcliPageContext, InsecureLoadsAPageWhoseCertificateIsNotTrusted)
{
    TlsPageServer tls(dir_.path(), kGreenPage);
    ASSERT_EQ(tls.Problem(), QString());
    const QString url = tls.Url("/page.html");

    const PixcliOutcome refused = Run({"/u=" + url, "/i=" + Out("refused.png"), "/ti=60"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "Pixcli: Unable to retrieve data from \"" + url + "\"! Error Code: -202.\n");
    EXPECT_EQ(tls.Requests(), QStringList());

    const PixcliOutcome let = Run({"/u=" + url, "/i=" + Out("let.png"), "/insecure", "/ti=60"});
    EXPECT_EQ(let.exitCode, 0) << let.err.toStdString();
    EXPECT_EQ(let.err, QString());
    EXPECT_TRUE(tls.Requests().contains("/page.html")) << tls.Requests().join(u' ').toStdString();
    ExpectColour(Out("let.png"), Qt::green);
}

// Pages of one list share the engine, two at a time: only the lines with
// /insecure are let through, whichever ran before them or beside them.
TEST_F(PixcliPageContext, InsecureHoldsForItsOwnLineOfAListAlone)
{
    TlsPageServer tls(dir_.path(), kGreenPage);
    ASSERT_EQ(tls.Problem(), QString());
    const QString url = tls.Url("/page.html");
    const QString list = WriteListFile(dir_.path(), {Line(url, "1.png"), Line(url, "2.png", "/insecure"),
                                                     Line(url, "3.png"), Line(url, "4.png", "/insecure")});

    const PixcliOutcome run = Run({"/l=" + list, "/j=2", "/ti=120"});
    EXPECT_EQ(run.exitCode, 1);
    const std::map<int, QJsonObject> reports = ListReports(run);
    ASSERT_EQ(reports.size(), 4u) << run.out.toStdString();
    for (const int line : {1, 3}) {
        EXPECT_EQ(reports.at(line).value("outcome").toString(), "failed") << line;
        EXPECT_EQ(reports.at(line).value("error").toString(),
                  "Unable to retrieve data from \"" + url + "\"! Error Code: -202.")
            << line;
    }
    for (const int line : {2, 4}) {
        EXPECT_EQ(reports.at(line).value("outcome").toString(), "captured")
            << line << ": " << reports.at(line).value("error").toString().toStdString();
        ExpectColour(Out(QString::number(line) + ".png"), Qt::green);
    }
}

// The proxy answers for the page itself (green), so the picture tells where
// the request went; its log shows the address asked for, and the page's own
// server (red) never hears of it. The page is on 127.0.0.1, which the engine
// would not send through a proxy of its own accord.
TEST_F(PixcliPageContext, ProxyTakesThePagesRequestsAndOnlyThose)
{
    TestHttpServer proxy;
    server_.Serve("/page.html", kRedPage);
    const QString url = server_.Url("/page.html");
    proxy.Serve(url, kGreenPage);
    const QString through = QStringLiteral("/proxy=http://127.0.0.1:%1").arg(proxy.Port());

    const PixcliOutcome run = Run({"/u=" + url, "/i=" + Out("proxied.png"), through, "/ti=60"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QString());
    ExpectColour(Out("proxied.png"), Qt::green);
    EXPECT_EQ(proxy.RequestCount(url), 1) << proxy.Requests().join(u' ').toStdString();
    EXPECT_EQ(server_.RequestCount("/page.html"), 0);

    // In a list, the line without the option goes straight to the server.
    const QString list = WriteListFile(dir_.path(),
                                       {Line(url, "1.png", through), Line(url, "2.png"), Line(url, "3.png", through)});
    const PixcliOutcome listRun = Run({"/l=" + list, "/j=2", "/ti=120"});
    EXPECT_EQ(listRun.exitCode, 0) << listRun.err.toStdString();
    ExpectColour(Out("1.png"), Qt::green);
    ExpectColour(Out("2.png"), Qt::red);
    ExpectColour(Out("3.png"), Qt::green);
    EXPECT_EQ(proxy.RequestCount(url), 3);
    EXPECT_EQ(server_.RequestCount("/page.html"), 1);
}

// A SOCKS5 proxy is asked for a connection to the page's server, and
// answers in its stead.
TEST_F(PixcliPageContext, Socks5ProxyTakesThePagesConnection)
{
    SocksPageProxy proxy(kGreenPage);
    ASSERT_NE(proxy.Port(), 0);
    server_.Serve("/page.html", kRedPage);
    const QString url = server_.Url("/page.html");

    const PixcliOutcome run = Run({"/u=" + url, "/i=" + Out("socks.png"),
                                   QStringLiteral("/proxy=socks5://127.0.0.1:%1").arg(proxy.Port()), "/ti=60"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    ExpectColour(Out("socks.png"), Qt::green);
    EXPECT_TRUE(proxy.Destinations().contains(QStringLiteral("127.0.0.1:%1").arg(server_.Port())))
        << proxy.Destinations().join(u' ').toStdString();
    EXPECT_EQ(server_.RequestCount("/page.html"), 0);
}

// A user and password in the proxy's address are refused, and shown nowhere.
TEST_F(PixcliPageContext, ProxyWithCredentialsIsRefusedUnshown)
{
    const PixcliOutcome run = Run(
        {"/u=" + server_.Url("/page.html"), "/proxy=http://someone:s3cret@127.0.0.1:3128", "/i=" + Out("x.png")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("\"/proxy\"")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("s3cret") || run.out.contains("s3cret")) << run.err.toStdString();
    EXPECT_EQ(server_.Requests(), QStringList());
}

}  // namespace
