#include "render/RenderPassLists.h"

#include <gtest/gtest.h>

// Stand-ins: the lists only keep the addresses.
struct RenderDrawItem {
    int mId = 0;
};

TEST(RenderPassListsTest, ItemsGoToTheirPassUntilTheResetAndAPassOutsideTheRangeTakesNothing) {
    RenderPassLists lists;
    EXPECT_TRUE(lists.IsEmpty());
    RenderDrawItem first{1};
    RenderDrawItem second{2};
    lists.Add(0, &first);
    lists.Add(RenderPassLists::kPassCount - 1, &first);
    lists.Add(RenderPassLists::kPassCount - 1, &second);
    lists.Add(RenderPassLists::kPassCount, &second);
    lists.Add(-1, &second);
    lists.Add(3, nullptr);
    EXPECT_EQ(lists.GetItemCount(0), 1);
    EXPECT_EQ(lists.GetItemCount(RenderPassLists::kPassCount - 1), 2);
    EXPECT_EQ(lists.GetItemCount(3), 0);
    EXPECT_EQ(lists.GetItemCount(RenderPassLists::kPassCount), 0);

    lists.Reset();
    EXPECT_TRUE(lists.IsEmpty());
    EXPECT_EQ(lists.GetItemCount(RenderPassLists::kPassCount - 1), 0);
}
