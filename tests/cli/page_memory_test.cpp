// The memory check of a list's pages at once, against a room the test sets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list/page_memory.h"

namespace {

constexpr qint64 kMiB = 1024 * 1024;

class PageMemory : public ::testing::Test {
protected:
    // Pages are told apart by address; these stand for them.
    const char pages_[6] = {};
    const void* Page(int i) const { return &pages_[i]; }

    bool Ask(int page, qint64 bytes)
    {
        return memory_.Ask(Page(page), bytes, [this, page] { resumed_.push_back(page); });
    }

    // The room shown to the check: what is left once the drawn pictures are
    // in memory.
    qint64 room_ = 0;
    std::vector<int> went_;  // pages handed back to go on, in order
    std::vector<int> resumed_;
    TPageMemory memory_{[this] { return room_; },
                        [this](const void* page, TPageMemory::Resume resume) {
                            went_.push_back(int(static_cast<const char*>(page) - pages_));
                            resume();
                        }};
};

TEST_F(PageMemory, PagesThatFitTogetherGoAtOnce)
{
    room_ = 500 * kMiB;
    EXPECT_TRUE(Ask(0, 200 * kMiB));
    EXPECT_TRUE(Ask(1, 200 * kMiB));
    EXPECT_TRUE(went_.empty());
}

// The third picture would fit the room alone, but not beside the two being
// drawn; it waits until one ends, instead of failing or being killed later.
TEST_F(PageMemory, APageBeyondWhatTheOthersLeaveWaitsForOneToEnd)
{
    room_ = 500 * kMiB;
    ASSERT_TRUE(Ask(0, 200 * kMiB));
    ASSERT_TRUE(Ask(1, 200 * kMiB));
    EXPECT_FALSE(Ask(2, 200 * kMiB));
    EXPECT_FALSE(Ask(3, 50 * kMiB)) << "a small page overtook one that waits";
    EXPECT_EQ(memory_.Waiting(), 2);
    EXPECT_TRUE(resumed_.empty());

    memory_.Release(Page(0));
    EXPECT_EQ(went_, (std::vector<int>{2, 3}));
    EXPECT_EQ(resumed_, went_);
    EXPECT_TRUE(memory_.Holds(Page(2)));
    EXPECT_TRUE(memory_.Holds(Page(3)));
    EXPECT_EQ(memory_.Waiting(), 0);
}

// A drawn picture is in the room the system shows; once the page says so,
// it no longer counts on top of it.
TEST_F(PageMemory, ADrawnPictureCountsOnlyInTheRoom)
{
    room_ = 700 * kMiB;
    ASSERT_TRUE(Ask(0, 300 * kMiB));
    room_ = 400 * kMiB;  // page 0's picture is all in memory now
    EXPECT_FALSE(Ask(1, 350 * kMiB));
    memory_.Drawn(Page(0));
    EXPECT_EQ(went_, std::vector<int>{1});
}

// Once no other page holds a picture, the page goes on whatever its size:
// its own allocation checks it alone and refuses what cannot fit at all.
TEST_F(PageMemory, APageTooLargeEvenAloneIsLeftToItsOwnCheck)
{
    room_ = 100 * kMiB;
    EXPECT_TRUE(Ask(0, 400 * kMiB));
    EXPECT_FALSE(Ask(1, 400 * kMiB));
    memory_.Release(Page(0));
    EXPECT_EQ(went_, std::vector<int>{1});
}

// A page that ends while it waits leaves the queue; a page asking again
// (a later completion of the same page) replaces what it asked before.
TEST_F(PageMemory, EndedAndRepeatedRequestsLeaveNoTrace)
{
    room_ = 300 * kMiB;
    ASSERT_TRUE(Ask(0, 200 * kMiB));
    ASSERT_FALSE(Ask(1, 200 * kMiB));
    ASSERT_FALSE(Ask(2, 200 * kMiB));
    memory_.Release(Page(1));
    EXPECT_EQ(memory_.Waiting(), 1);
    EXPECT_FALSE(memory_.Holds(Page(1)));
    // Page 0 asks anew, behind page 2; its earlier picture no longer counts,
    // so both fit.
    EXPECT_FALSE(Ask(0, 50 * kMiB));
    EXPECT_EQ(went_, (std::vector<int>{2, 0}));
    memory_.Release(Page(0));
    memory_.Release(Page(2));
    EXPECT_FALSE(memory_.Holds(Page(2)));
    EXPECT_EQ(memory_.Waiting(), 0);
}

}  // namespace
