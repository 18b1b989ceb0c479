#include "render/RenderPassLists.h"
#include "render/LinearHeap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(RenderPassListsTest, ItemsGoToTheirPassUntilTheResetAndAPassOutsideTheRangeTakesNothing) {
    RenderPassLists lists;
    EXPECT_TRUE(lists.IsEmpty());
    RenderDrawItem first;
    RenderDrawItem second;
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

// Depths and keys in the order added; what each pass's draw array holds after finalising.
TEST(RenderPassListsTest, FinaliseSortsOpaquePassesNearFirstAndAlphaPassesFarFirstKeepingTies) {
    struct Case {
        int mPass;
        std::vector<float> mDepths;
        std::vector<std::uint64_t> mKeys;
        std::vector<int> mOrder; // indices into the items added
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {1, {3.0f, 1.0f, 2.0f}, {0, 0, 0}, {1, 2, 0}},
        {5, {3.0f, 1.0f, 2.0f}, {0, 0, 0}, {0, 2, 1}},
        {7, {1.0f, 4.0f}, {0, 0}, {1, 0}},
        // Equal depths: by key, equal keys in the order added.
        {0, {1.0f, 1.0f, 1.0f, 1.0f}, {9, 2, 9, 2}, {1, 3, 0, 2}},
        // A NaN depth counts as 0 and does not break the order of the others.
        {1, {2.0f, nan, 1.0f, -1.0f}, {0, 0, 0, 0}, {3, 1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mPass);
        LinearHeap heap;
        RenderPassLists lists;
        std::vector<RenderDrawItem> items(c.mDepths.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            items[i].mSortDepth = c.mDepths[i];
            items[i].mSortKey = c.mKeys[i];
            lists.Add(c.mPass, &items[i]);
        }
        lists.Add(c.mPass == 0 ? 1 : 0, &items[0]);
        lists.Finalise(1u << c.mPass, heap);
        ASSERT_EQ(lists.GetDrawCount(c.mPass), static_cast<int>(items.size()));
        for (std::size_t i = 0; i < c.mOrder.size(); ++i)
            EXPECT_EQ(lists.GetDrawArray(c.mPass)[i], &items[static_cast<std::size_t>(c.mOrder[i])]) << i;
        // The pass outside the mask is not finalised; a reset forgets the arrays.
        EXPECT_EQ(lists.GetDrawArray(c.mPass == 0 ? 1 : 0), nullptr);
        lists.Reset();
        EXPECT_EQ(lists.GetDrawArray(c.mPass), nullptr);
        EXPECT_EQ(lists.GetDrawCount(c.mPass), 0);
    }
}
