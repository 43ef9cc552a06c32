/*
 * Runs tables of option texts through the parsers for whole numbers, decimal numbers, colour words
 * and clip rectangles, and compares each result with the exact value expected. The number and clip
 * parsers return an optional, so a refused text is std::nullopt; the colour functions return a
 * plain int, so an unknown word shows up as a fallback colour.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include <cstdint>
#include <limits>
#include <optional>

#include "options/option_values.h"

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The parts come in a fixed order: blanks, one sign, a hexadecimal prefix, digits. So "-$10" is
// -(1 * 16 + 0) = -16, while "$-1" is refused. Hexadecimal digits give a magnitude, not a bit
// pattern: "$FFFFFFFF" is 4294967295 and out of range, not -1.
TEST(CliWholeNumber, ReadsDecimalAndHexadecimalWithin32Bits)
{
    struct Case {
        const char16_t* text;
        std::optional<std::int32_t> expected;
    };
    const Case cases[] = {
        {u"0", 0},
        {u"42", 42},
        {u"   42", 42},
        {u"+7", 7},
        {u"-7", -7},
        {u"007", 7},
        {u"$1A", 26},
        {u"x1a", 26},
        {u"X1A", 26},
        {u"0x1A", 26},
        {u"0X1a", 26},
        {u"-$10", -16},
        {u"  +0x10", 16},
        {u"2147483647", kMax},
        {u"-2147483648", kMin},
        {u"$7FFFFFFF", kMax},
        {u"-$80000000", kMin},
        // Unreadable: nothing may follow the digits, blanks only in front.
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u"42 ", std::nullopt},
        {u"4 2", std::nullopt},
        {u"- 1", std::nullopt},
        {u"\t1", std::nullopt},
        {u"1.5", std::nullopt},
        {u"12abc", std::nullopt},
        {u"abc", std::nullopt},
        {u"--1", std::nullopt},
        {u"+-1", std::nullopt},
        {u"-", std::nullopt},
        {u"$", std::nullopt},
        {u"x", std::nullopt},
        {u"0x", std::nullopt},
        {u"00x1A", std::nullopt},
        {u"0x1G", std::nullopt},
        {u"$-1", std::nullopt},
        {u"\uFF11\uFF12", std::nullopt},  // fullwidth digits
        // Outside the 32-bit signed range.
        {u"2147483648", std::nullopt},
        {u"-2147483649", std::nullopt},
        {u"$80000000", std::nullopt},
        {u"$FFFFFFFF", std::nullopt},
        {u"99999999999999999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseWholeNumber(QStringView(c.text)), c.expected) << QString::fromUtf16(c.text).toStdString();
}

// Unlike whole numbers, these may have blanks behind them too. Group separators are refused
// instead of skipped, and so is a value too large for a double, such as 1e999.
TEST(CliDecimalNumber, FollowsTheRegionsDecimalSeparator)
{
    struct Case {
        const char* locale;
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"de_DE", "12,5", 12.5},
        {"de_DE", " 12,5 ", 12.5},
        {"de_DE", "-2,5e1", -25.0},
        {"de_DE", "+3", 3.0},
        {"de_DE", "12.5", std::nullopt},
        {"de_DE", "1.250", std::nullopt},  // a group separator, not 1250
        {"de_DE", "12,5x", std::nullopt},
        {"en_US", "12.5", 12.5},
        {"en_US", "25", 25.0},
        {"en_US", "1.5E2", 150.0},
        {"en_US", "12,5", std::nullopt},
        {"en_US", "1,250", std::nullopt},
        {"en_US", "", std::nullopt},
        {"en_US", "inf", std::nullopt},
        {"en_US", "nan", std::nullopt},
        {"en_US", "1e999", std::nullopt},
    };
    // Comparing doubles for equality works here because the expected values, such as 12.5 and -25,
    // are exact in binary.
    for (const Case& c : cases)
        EXPECT_EQ(ParseDecimalNumber(QString::fromLatin1(c.text), QLocale(QString::fromLatin1(c.locale))), c.expected)
            << c.locale << " [" << c.text << "]";
}

// Red sits in the lowest byte: red is 255, blue is 255 * 65536 = 16711680. Case is ignored, but
// the whole text must be the word, so a leading blank already leads to the fallback: white for the
// back, black for the font.
TEST(CliColourWords, EachOptionHasItsOwnFallback)
{
    struct Case {
        const char16_t* word;
        int back;
        int font;
    };
    const Case cases[] = {
        {u"black", kColourBlack, kColourBlack},
        {u"white", kColourWhite, kColourWhite},
        {u"red", 255, 255},
        {u"RED", 255, 255},
        {u"Green", 32768, 32768},
        {u"blue", 16711680, 16711680},
        {u"yellow", 65535, 65535},
        {u"purple", kColourWhite, kColourBlack},
        {u" red", kColourWhite, kColourBlack},
        {u"redd", kColourWhite, kColourBlack},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BackColourFromWord(QStringView(c.word)), c.back) << QString::fromUtf16(c.word).toStdString();
        EXPECT_EQ(FontColourFromWord(QStringView(c.word)), c.font) << QString::fromUtf16(c.word).toStdString();
    }
}

}  // namespace

TEST(CliClip, FourWholeNumbersWithinTheBounds)
{
    EXPECT_EQ(ParseClip(u"0,0,1,1"), QRect(0, 0, 1, 1));
    EXPECT_EQ(ParseClip(u"10, 3000,200 ,100"), QRect(10, 3000, 200, 100));
    // The far edges may reach 100000 but not pass it: 99999 + 1 is accepted here, 99999 + 2 is
    // refused below. Width and height must be at least 1.
    EXPECT_EQ(ParseClip(u"99999,0,1,100000"), QRect(99999, 0, 1, 100000));
    for (const char16_t* bad :
         {u"", u"1,2,3", u"1,2,3,4,5", u"0,0,0,1", u"0,0,1,0", u"-1,0,5,5", u"0,0,+5,5", u"0,0,5.5,5", u"0,0,0x10,5",
          u"a,b,c,d", u"0,,5,5", u"99999,0,2,1", u"0,0,1,1000000", u"0,0,9999999999,1"}) {
        SCOPED_TRACE(QString::fromUtf16(bad).toStdString());
        EXPECT_EQ(ParseClip(bad), std::nullopt);
    }
}
