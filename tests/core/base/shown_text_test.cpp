#include <gtest/gtest.h>

#include "base/shown_text.h"

namespace {

TEST(ShownText, AddressesLoseTheirCredentials)
{
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"http://user:pw@host/", "http://host/"},
        {"Unable to retrieve data from \"https://u:p%40ss@127.0.0.1:8080/a?b=c@d\"! Error Code: 404.",
         "Unable to retrieve data from \"https://127.0.0.1:8080/a?b=c@d\"! Error Code: 404."},
        {"ftp://only-user@h and ws://a:b@c/x", "ftp://h and ws://c/x"},
        {"http://host/path@with-at", "http://host/path@with-at"},
        {"mail me at someone@example.org", "mail me at someone@example.org"},
        {"\"/u=http://a:b@h/\" is not usable", "\"/u=http://h/\" is not usable"},
        {"no address at all", "no address at all"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithoutCredentials(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.text;
}

TEST(ShownText, LongQuotesAreCutAt300Characters)
{
    EXPECT_EQ(QuoteCut(QString(300, u'x')), QString(300, u'x'));
    EXPECT_EQ(QuoteCut(QString(100000, u'x')), QString(300, u'x') + QStringLiteral("…"));
    // A character outside the basic plane stays whole.
    const QString emoji = QString(299, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("tail");
    EXPECT_EQ(QuoteCut(emoji), QString(299, u'a') + QStringLiteral("…"));
    EXPECT_EQ(QuoteCut(QString()), QString());
}

}  // namespace
