#include <gtest/gtest.h>

#include "base/ascii_case.h"

namespace {

TEST(AsciiCase, FoldsOnlyTheLettersAToZ)
{
    EXPECT_TRUE(SameAsciiText(u"/U", u"/u"));
    EXPECT_TRUE(SameAsciiText(u"/Dt", u"/dT"));
    EXPECT_FALSE(SameAsciiText(u"/\u017F", u"/s"));  // long s folds to s in Unicode
    EXPECT_FALSE(SameAsciiText(u"/\u212A", u"/k"));  // Kelvin sign
    EXPECT_FALSE(SameAsciiText(u"/u", u"/u "));
    EXPECT_EQ(AsciiLower(u"UpDATE \u00C9"), QString::fromUtf16(u"update \u00C9"));
}

}  // namespace
