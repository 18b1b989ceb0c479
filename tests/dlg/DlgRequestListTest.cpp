// The run's request list: priority order, first come first served among equals, removal, and
// copies that keep their payloads.
#include "DlgTestSupport.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgDataHooks.h"
#include "dlg/runtime/PrioritizedPropsList.h"
#include "resources/ObjCacheMgr.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// {id, priority} from head to tail.
std::vector<std::pair<int, int>> Contents(const PrioritizedPropsList& list) {
    std::vector<std::pair<int, int>> out;
    for (const PrioritizedPropsList::Node* node = list.Front(); node != nullptr; node = node->mpNext)
        out.emplace_back(node->mID, node->mPriority);
    return out;
}

// The same walked back from the tail, so both link directions are checked.
std::vector<std::pair<int, int>> ContentsBackwards(const PrioritizedPropsList& list) {
    const PrioritizedPropsList::Node* node = list.Front();
    while (node != nullptr && node->mpNext != nullptr)
        node = node->mpNext;
    std::vector<std::pair<int, int>> out;
    for (; node != nullptr; node = node->mpPrev)
        out.emplace(out.begin(), node->mID, node->mPriority);
    return out;
}

} // namespace

TEST(PrioritizedPropsList, KeepsDescendingPriorityAndEqualPrioritiesInArrivalOrder) {
    struct Case {
        const char* mName;
        std::vector<std::pair<int, int>> mInserted; // {id, priority}
        std::vector<std::pair<int, int>> mExpected;
    };
    const Case cases[] = {
        {"500a 1000 500b 2000", {{1, 500}, {3, 1000}, {2, 500}, {4, 2000}}, {{4, 2000}, {3, 1000}, {1, 500}, {2, 500}}},
        {"ascending", {{1, 1}, {2, 2}, {3, 3}}, {{3, 3}, {2, 2}, {1, 1}}},
        {"three equal", {{7, 500}, {8, 500}, {9, 500}}, {{7, 500}, {8, 500}, {9, 500}}},
        {"negative after zero", {{1, 0}, {2, -5}, {3, 0}}, {{1, 0}, {3, 0}, {2, -5}}},
        {"new head between equals", {{1, 10}, {2, 10}, {3, 11}, {4, 10}}, {{3, 11}, {1, 10}, {2, 10}, {4, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        PrioritizedPropsList list;
        for (const auto& [id, priority] : c.mInserted)
            list.Insert(id, priority);
        EXPECT_EQ(Contents(list), c.mExpected);
        EXPECT_EQ(ContentsBackwards(list), c.mExpected);
        EXPECT_EQ(list.GetCount(), static_cast<int>(c.mExpected.size()));
    }
}

TEST(PrioritizedPropsList, FrontIsTheHighestPriorityAndPopFrontWalksTheList) {
    PrioritizedPropsList list;
    EXPECT_EQ(list.Front(), nullptr);
    EXPECT_FALSE(list.PopFront());
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);

    list.Insert(1, 500);
    list.Insert(3, 1000);
    list.Insert(2, 500);
    PrioritizedPropsList::Node* halt = list.Insert(4, 2000);
    EXPECT_EQ(list.Front(), halt);

    std::vector<int> popped;
    while (list.Front() != nullptr) {
        popped.push_back(list.Front()->mID);
        EXPECT_TRUE(list.PopFront());
    }
    EXPECT_EQ(popped, (std::vector<int>{4, 3, 1, 2}));
    EXPECT_FALSE(list.PopFront());
    EXPECT_EQ(list.GetCount(), 0);
    // Emptied by popping, the list links new nodes as a fresh one.
    list.Insert(5, 1);
    EXPECT_EQ(Contents(list), (std::vector<std::pair<int, int>>{{5, 1}}));
    EXPECT_EQ(ContentsBackwards(list), (std::vector<std::pair<int, int>>{{5, 1}}));
}

TEST(PrioritizedPropsList, CopyFromKeepsOrderAndCopiesPayloadsTheSourceNoLongerShares) {
    RegisterDlgDataTypes();
    ObjCacheMgr cache; // names handles
    const Symbol target("jump to node id");
    PrioritizedPropsList source;
    source.Insert(3, 1000);
    PrioritizedPropsList::Node* jump = source.Insert(1, 500);
    jump->mProps.SetKeyValue<DlgObjID>(target, Id(77), true);
    jump->mProps.SetKeyValue<Handle<Dlg>>(Symbol("jump to node dlg"), Handle<Dlg>(String("intro.dlog")), true);

    PrioritizedPropsList copy;
    copy.Insert(9, 9999); // replaced
    copy.CopyFrom(source);
    EXPECT_EQ(Contents(copy), Contents(source));
    EXPECT_EQ(ContentsBackwards(copy), Contents(source));

    const PrioritizedPropsList::Node* copied = copy.Front()->mpNext;
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, jump);
    DlgObjID id;
    ASSERT_TRUE(const_cast<PropertySet&>(copied->mProps).GetKeyValue<DlgObjID>(target, id, false));
    EXPECT_EQ(id, Id(77));
    Handle<Dlg> dlg;
    ASSERT_TRUE(
        const_cast<PropertySet&>(copied->mProps).GetKeyValue<Handle<Dlg>>(Symbol("jump to node dlg"), dlg, false));
    EXPECT_EQ(std::string(dlg.GetObjectName().c_str()), "intro.dlog");

    // The copy stands alone: the source may change or go.
    jump->mProps.SetKeyValue<DlgObjID>(target, Id(5), true);
    source.Clear();
    ASSERT_TRUE(const_cast<PropertySet&>(copied->mProps).GetKeyValue<DlgObjID>(target, id, false));
    EXPECT_EQ(id, Id(77));
    // A list copied from itself is left as it is.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.GetCount(), 2);
}
