/*
 * Runs the parsers that turn a request's texts into cookies, headers, credentials and style
 * sheets, without an engine. The cookie readers take text or a file and give cookies, nothing, or
 * a failure text to show. SteeringOf then gathers a whole request into one value. The time is
 * passed in as an argument, so expiry does not depend on the day the tests run.
 */
#include "browser/prepare/page_cookies.h"
#include "browser/prepare/page_steering.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QFile>

// Cookies as a Cookie header writes them and as curl's and wget's cookies
// files hold them.

namespace {

// Lies between the two expiry times in the file below: 1700000000 is past and 1900000000 is still
// to come.
constexpr qint64 kNow = 1800000000;

// Sets the name and value only; a test adds the other fields it expects, and those left alone
// stand for the defaults.
PageCookie Cookie(const char* name, const char* value)
{
    PageCookie cookie;
    cookie.name = QString::fromLatin1(name);
    cookie.value = QString::fromLatin1(value);
    return cookie;
}

TEST(PageCookies, HeaderTextGivesOneCookieForEachPair)
{
    // Spaces around a pair are dropped while those inside a value stay, and an empty value is
    // still a cookie.
    EXPECT_EQ(CookiesFromHeaderText("a=1; b=two words ;c="),
              (std::vector<PageCookie>{Cookie("a", "1"), Cookie("b", "two words"), Cookie("c", "")}));
    // The first equals sign ends the name; later ones belong to the value.
    EXPECT_EQ(CookiesFromHeaderText("token=x=y"), (std::vector<PageCookie>{Cookie("token", "x=y")}));
    // One bad pair refuses the whole text: "a=1; b" gives no cookie at all, not just the good one.
    for (const char* bad : {"", " ; ", "novalue", "=1", "a b=1", "a=1; b", "a=\x01"})
        EXPECT_FALSE(CookiesFromHeaderText(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(PageCookies, NetscapeFileKeepsDomainsPathsFlagsAndSkipsWhatIsNotACookie)
{
    // Fields are separated by tabs, so a value may contain spaces, and lines may end either way.
    // "#HttpOnly_" starts a cookie line although other lines with "#" are comments.
    const QByteArray text = "# Netscape HTTP Cookie File\r\n"
                            "# https://curl.se/docs/http-cookies.html\n"
                            "\n"
                            ".example.org\tTRUE\t/\tFALSE\t0\tsite\twide\n"
                            "shop.example.org\tFALSE\t/cart\tTRUE\t1900000000\tcart\t3 items\r\n"
                            "#HttpOnly_example.org\tFALSE\t/\tFALSE\t0\tsid\tA1\n"
                            "example.org\tFALSE\t/\tFALSE\t1700000000\told\tgone\n"
                            "example.org\tMAYBE\t/\tFALSE\t0\tbad\tflag\n"
                            "example.org\tFALSE\t/\tFALSE\tsoon\tbad\texpiry\n"
                            "example.org\tFALSE\t/\tFALSE\t0\tsix fields\n"
                            "example.org FALSE / FALSE 0 spaces notabs\n";
    const CookieFileReading reading = CookiesFromNetscapeText(text, kNow);
    // The four are site, cart, sid and old. The lines with a wrong flag, a wrong expiry, six
    // fields or no tabs are passed over without failing the rest.
    EXPECT_EQ(reading.validLines, 4);  // the expired one counts, and is not set
    ASSERT_EQ(reading.cookies.size(), 3u);

    PageCookie site = Cookie("site", "wide");
    // A line for subdomains too fills domain, whereas the FALSE lines below fill host. An expiry
    // of 0 leaves expires at its default, as for a session cookie.
    site.domain = ".example.org";
    PageCookie cart = Cookie("cart", "3 items");
    cart.host = "shop.example.org";
    cart.path = "/cart";
    cart.secure = true;
    cart.expires = 1900000000;
    PageCookie sid = Cookie("sid", "A1");
    sid.host = "example.org";
    sid.httpOnly = true;
    EXPECT_EQ(reading.cookies, (std::vector<PageCookie>{site, cart, sid}));
}

TEST(PageCookies, FileThatCannotBeUsedIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath("missing.txt");
    const Result<std::vector<PageCookie>> unread = CookiesFromFile(missing, kNow);
    EXPECT_FALSE(unread);
    EXPECT_EQ(unread.FailureText(),
              QStringLiteral("The cookies file \"%1\" cannot be read: No such file or directory").arg(missing));

    QFile html(dir.filePath("page.html"));
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write("<!doctype html><p>not cookies</p>\n");
    // Closing writes out what QFile has buffered; without it the reader could find an empty file.
    html.close();
    const Result<std::vector<PageCookie>> none = CookiesFromFile(html.fileName(), kNow);
    EXPECT_FALSE(none);
    // The file can be read but has no valid line, which is a failure of its own and not an empty
    // success.
    EXPECT_EQ(none.FailureText(),
              QStringLiteral("The cookies file \"%1\" holds no cookie in the Netscape format").arg(html.fileName()));
}

TEST(PageSteering, HeadersAndCredentialsAreSplitWhereTheyShouldBe)
{
    QString name;
    QString value;
    EXPECT_TRUE(SplitHeader("X-Team:  pictures, ok ", name, value));
    EXPECT_EQ(name, "X-Team");
    EXPECT_EQ(value, "pictures, ok");
    EXPECT_TRUE(SplitHeader("Accept:", name, value));
    EXPECT_EQ(value, "");
    // Refused are a missing colon, an empty name, a name with a space or parentheses, and a line
    // break in the value, which would begin a second header.
    for (const char* bad : {"X-Team pictures", ": x", "X Team: x", "X-Team: a\r\nInjected: 1", "X(1): x"})
        EXPECT_FALSE(SplitHeader(QString::fromLatin1(bad), name, value)) << bad;

    QString user;
    QString password;
    // Only the first colon separates, so a password may contain colons and spaces. It may also be
    // empty, but the user may not.
    EXPECT_TRUE(SplitCredentials("ann:pass: with:colons", user, password));
    EXPECT_EQ(user, "ann");
    EXPECT_EQ(password, "pass: with:colons");
    EXPECT_TRUE(SplitCredentials("ann:", user, password));
    EXPECT_EQ(password, "");
    EXPECT_FALSE(SplitCredentials("ann", user, password));
    EXPECT_FALSE(SplitCredentials(":pw", user, password));
}

// Without steering, nothing is added to what the page is sent.
TEST(PageSteering, RequestWithoutSteeringGivesNothingToSend)
{
    PageRequest request;
    request.Address = "http://127.0.0.1/";
    Result<PageSteering> read = SteeringOf(request, kNow);
    ASSERT_TRUE(read);
    const PageSteering steering = read.Value();
    EXPECT_TRUE(steering.styleSheet.isEmpty());
    EXPECT_TRUE(steering.hidingSheet.isEmpty());
    EXPECT_TRUE(steering.script.isEmpty());
    EXPECT_TRUE(steering.headers.isEmpty());
    EXPECT_TRUE(steering.cookies.empty());
    EXPECT_FALSE(steering.answersChallenge);
    EXPECT_TRUE(steering.selectors.isEmpty());

    request.Hide = "#a, .b";
    request.Remove = ".ad";
    request.Style = "p { color: red }";
    request.WaitFor = "#chart";
    Result<PageSteering> readStyled = SteeringOf(request, kNow);
    ASSERT_TRUE(readStyled);
    const PageSteering styled = readStyled.Value();
    // The hiding rules are a sheet of their own: nothing left open in the
    // request's style sheet can swallow them.
    EXPECT_EQ(styled.styleSheet, "p { color: red }");
    // Hide keeps the element's place in the layout, while Remove takes it out so that the rest
    // moves up.
    EXPECT_EQ(styled.hidingSheet, "\n#a, .b { visibility: hidden !important; }\n"
                                  ".ad { display: none !important; }");
    // Selectors from Hide, Remove and WaitFor are collected in that order; the text of Style is
    // not among them.
    EXPECT_EQ(styled.selectors, (QStringList{"#a, .b", ".ad", "#chart"}));
}

}  // namespace
