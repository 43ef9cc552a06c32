/*
 * Checks how the words of a stamp option become a date and time format and a row, and what those
 * formats write in several regions. The first test takes its expected formats from the pattern
 * functions themselves, so it covers only the choice and order of the parts; the later tests
 * format fixed moments and compare the final text.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

#include "options/stamp_format.h"
#include "support/region.h"

namespace {

// Words are found anywhere in the text and in any case, so "update" contains "date". The parts
// follow the order in which each first appears: "time date time" gives the time, then the date.
// The row is 2 for top and 1 for middle, and 0 otherwise; middle wins over top whichever comes
// first.
TEST(CliStampWords, ChooseThePartsTheirOrderAndTheRow)
{
    const QLocale us = Region("en_US");
    const QString date = StampDatePattern(us);
    const QString time = StampTimePattern(us);
    struct Case {
        const char* words;
        QString format;
        int position;
    };
    const Case cases[] = {
        {"date", date, 0},
        {"TIME", time, 0},
        {"date time", date + u' ' + time, 0},
        {"time date", time + u' ' + date, 0},
        {"timedate", time + u' ' + date, 0},
        {"update", date, 0},
        {"Date Top", date, 2},
        {"top", QString(), 2},
        {"middle", QString(), 1},
        {"middletop", QString(), 1},
        {"top middle time", time, 1},
        {"bottom date", date, 0},
        {"DaTe tImE MIDDLE", date + u' ' + time, 1},
        {"time date time", time + u' ' + date, 0},
        {"d a t e", QString(), 0},
        {"", QString(), 0},
    };
    for (const Case& c : cases) {
        const StampChoice stamp = StampFromWords(QString::fromLatin1(c.words), us);
        EXPECT_EQ(stamp.format, c.format) << c.words;
        EXPECT_EQ(stamp.position, c.position) << c.words;
    }
}

// The patterns are checked by what they write for two moments: one after noon
// with a two-digit hour, one in the first hour after midnight.
TEST(CliStampWords, TimeFollowsTheRegionsClock)
{
    const QDateTime afternoon(QDate(2024, 3, 5), QTime(14, 7));
    const QDateTime night(QDate(2024, 11, 25), QTime(0, 30));
    struct Case {
        const char* region;
        QString afternoon;
        QString night;
    };
    // Midnight tells the clocks apart: half past twelve at night is 12:30, 00:30 or 0:30 depending
    // on the region. In fr_CA the "h" between the numbers must stay quoted in the pattern, or it
    // would be read as an hour field.
    const Case cases[] = {
        {"en_US", "2:07 PM", "12:30 AM"},
        {"en_AU", "2:07 pm", "12:30 am"},  // the region's own text, case kept
        {"de_DE", "14:07", "00:30"},
        {"ja_JP", "14:07", "0:30"},  // no leading zero
        {"fi_FI", "14.07", "0.30"},  // the region's separator
        {"fr_CA", "14 h 07", "00 h 30"},  // a separator with quoted text
        {"ko_KR", QString::fromUtf16(u"\uC624\uD6C4 2:07"), QString::fromUtf16(u"\uC624\uC804 12:30")},
    };
    for (const Case& c : cases) {
        const QLocale region = Region(c.region);
        const QString pattern = StampTimePattern(region);
        EXPECT_EQ(region.toString(afternoon, pattern), c.afternoon) << c.region << " " << pattern.toStdString();
        EXPECT_EQ(region.toString(night, pattern), c.night) << c.region << " " << pattern.toStdString();
    }
}

// The fifth of March has different day and month numbers, so a swapped order would show.
TEST(CliStampWords, DateIsTheRegionsShortDate)
{
    const QDateTime moment(QDate(2024, 3, 5), QTime(14, 7));
    const QLocale us = Region("en_US");
    const QLocale de = Region("de_DE");
    EXPECT_EQ(us.toString(moment, StampFromWords(QStringLiteral("date"), us).format), QStringLiteral("3/5/24"));
    EXPECT_EQ(de.toString(moment, StampFromWords(QStringLiteral("date time"), de).format),
              QStringLiteral("05.03.24 14:07"));
    EXPECT_EQ(us.toString(moment, StampFromWords(QStringLiteral("time date"), us).format),
              QStringLiteral("2:07 PM 3/5/24"));
}

}  // namespace
