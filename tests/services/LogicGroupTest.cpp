#include "services/LogicGroup.h"

#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// An item for the target with an int key "Score" = score, compared with code 4 (>=), negated,
// and a bool key "Met" = true with action code 1.
LogicGroup::LogicItem MakeItem(const char* target, int score) {
    LogicGroup::LogicItem item{String(target)};
    item.SetKeyValue<int>(Symbol("Score"), score, true);
    item.SetKeyValue<bool>(Symbol("Met"), true, true);
    item.mKeyNegateList[Symbol("Score")] = true;
    item.mKeyComparisonList[Symbol("Score")] = 4;
    item.mKeyActionList[Symbol("Met")] = 1;
    return item;
}

// A group named name with one item per target and children children (each with one item).
LogicGroup MakeGroup(const char* name, std::vector<const char*> targets, int children) {
    LogicGroup group(2, 2);
    group.mName = name;
    for (const char* target : targets)
        group.mItems[String(target)] = MakeItem(target, static_cast<int>(group.mItems.size()) + 7);
    for (int i = 0; i < children; ++i) {
        LogicGroup* child = group.mLogicGroups.AddNewElement();
        child->mName = (std::string(name) + "." + std::to_string(i)).c_str();
        child->mItems[String("Game Logic")] = MakeItem("Game Logic", i);
    }
    return group;
}

// The stored form of a default group: operator, empty item map, empty child array, group
// operator, type, name "0".
const std::string kDefaultGroupBody = LE32(1) + Block(LE32(0)) + Block(LE32(0)) + LE32(1) + LE32(1) + Block(Text("0"));

class LogicGroupTest : public testing::Test {
protected:
    ~LogicGroupTest() override { PropertySet::UpdateModifiedSets(); }

    ObjectStreams mStreams;
};

} // namespace

TEST(LogicGroupDescriptions, NamesHashesMembersAndNoOperations) {
    struct Case {
        MetaClassDescription* mpDescription;
        const char* mName;
        const char* mNormalised;
        std::vector<MemberInfo> mMembers;
    };
    const Case cases[] = {
        {GetMetaClassDescription<LogicGroup>(),
         "class LogicGroup",
         "LogicGroup",
         {{"mOperator", "int", 0},
          {"mItems", "Map<String,LogicGroup::LogicItem,less<String>>", 0},
          {"mLogicGroups", "DCArray<LogicGroup>", 0},
          {"mGroupOperator", "int", 0},
          {"mType", "int", 0},
          {"mName", "String", 0}}},
        {GetMetaClassDescription<LogicGroup::LogicItem>(),
         "class LogicGroup::LogicItem",
         "LogicGroup::LogicItem",
         {{"Baseclass_PropertySet", "PropertySet", 0x10},
          {"mName", "String", 0},
          {"mKeyNegateList", "Map<Symbol,bool,less<Symbol>>", 0},
          {"mKeyComparisonList", "Map<Symbol,int,less<Symbol>>", 0},
          {"mKeyActionList", "Map<Symbol,int,less<Symbol>>", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        MetaClassDescription* d = c.mpDescription;
        EXPECT_STREQ(d->mpTypeInfoName, c.mName);
        EXPECT_EQ(d->mHash, Symbol(c.mNormalised).GetCRC());
        EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, 0u);
        EXPECT_EQ(d->mpExt, nullptr);
        EXPECT_EQ(MembersOf(d), c.mMembers);
        EXPECT_TRUE(OperationsOf(d).empty());
    }
    // The containers of the members are containers like any other.
    for (MetaClassDescription* container : {GetMetaClassDescription<Map<String, LogicGroup::LogicItem>>(),
                                            GetMetaClassDescription<DCArray<LogicGroup>>()}) {
        SCOPED_TRACE(container->mpTypeInfoName);
        EXPECT_EQ(container->mFlags & ~kMetaClassInitialized, kMetaClassContainer);
    }
}

TEST_F(LogicGroupTest, ADefaultGroupIsStoredAsOneEmptyMapEmptyArrayOneOneAndZero) {
    LogicGroup group;
    EXPECT_EQ(mStreams.StoredBody(group), kDefaultGroupBody);

    LogicGroup back(2, 2);
    back.mName = "other";
    const ObjectStreams::Read read = mStreams.ReadBack(back, mStreams.Write(group));
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mConsumed, kDefaultGroupBody.size());
    EXPECT_EQ(mStreams.StoredBody(back), kDefaultGroupBody);
}

TEST_F(LogicGroupTest, ATreeWithItemsAndNestedChildrenReadsBackAsStored) {
    LogicGroup group = MakeGroup("root", {"Game Logic", "Wanderer"}, 2);
    group.mLogicGroups[1].mLogicGroups.AppendElement(MakeGroup("deep", {"Elaine"}, 1));
    const ObjectStreams::Written written = mStreams.Write(group);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    LogicGroup back;
    const ObjectStreams::Read read = mStreams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(mStreams.StoredBody(back), written.mFile.mBody);
    ASSERT_EQ(back.mLogicGroups.GetSize(), 2);
    const LogicGroup::LogicItem* item = back.mItems.Find(String("Wanderer"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->mName, "Wanderer");
    int score = 0;
    EXPECT_TRUE(const_cast<LogicGroup::LogicItem*>(item)->GetKeyValue<int>(Symbol("Score"), score, false));
    EXPECT_EQ(score, 8);
    EXPECT_EQ(item->mKeyComparisonList.at(Symbol("Score")), 4);
    EXPECT_TRUE(item->mKeyNegateList.at(Symbol("Score")));
    EXPECT_EQ(item->mKeyActionList.at(Symbol("Met")), 1);
    EXPECT_EQ(back.mLogicGroups[1].mLogicGroups[0].mName, "deep");
}

TEST_F(LogicGroupTest, EmptyStoredNamesLeaveTheNameTheGroupHeld) {
    LogicGroup group = MakeGroup("", {"Game Logic"}, 1);
    group.mLogicGroups[0].mName = "";
    group.mLogicGroups.AddNewElement()->mName = "";
    const ObjectStreams::Written written = mStreams.Write(group);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    // Files the data's tools wrote rely on the default name "0" surviving an empty
    // stored one, and a name held before the read survives it as well.
    LogicGroup back;
    back.mName = "held";
    const ObjectStreams::Read read = mStreams.ReadBack(back, written);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(back.mName, "held");
    ASSERT_EQ(back.mLogicGroups.GetSize(), 2);
    EXPECT_EQ(back.mLogicGroups[0].mName, "0");
    EXPECT_EQ(back.mLogicGroups[1].mName, "0");
}

TEST_F(LogicGroupTest, TwoStoredItemsOfOneNameAreReadIntoOneEntry) {
    Map<String, LogicGroup::LogicItem> first;
    first[String("Wanderer")] = MakeItem("Wanderer", 1);
    LogicGroup::LogicItem& other = first[String("Wanderer")];
    const ObjectStreams::Written written = mStreams.Write(first);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string firstEntry = written.mFile.mBody.substr(4);

    other.RemoveKey(Symbol("Score"));
    PropertySet::UpdateModifiedSets();
    other.SetKeyValue<int>(Symbol("Lives"), 3, true);
    other.mKeyActionList.clear();
    other.mKeyActionList[Symbol("Lives")] = 2;
    const std::string secondEntry = mStreams.StoredBody(first).substr(4);

    Map<String, LogicGroup::LogicItem> back;
    const ObjectStreams::Read read =
        mStreams.ReadInto(back, LE32(2) + firstEntry + secondEntry, written.mFile.mClasses);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    ASSERT_EQ(back.size(), 1u);
    LogicGroup::LogicItem& merged = back.begin()->second;
    EXPECT_TRUE(merged.ExistKey(Symbol("Score"), false));
    EXPECT_TRUE(merged.ExistKey(Symbol("Lives"), false));
    EXPECT_EQ(merged.mKeyActionList.at(Symbol("Lives")), 2);
    EXPECT_EQ(merged.mKeyActionList.at(Symbol("Met")), 1);
}

TEST_F(LogicGroupTest, ACopyOwnsItsWholeTree) {
    auto source = std::make_unique<LogicGroup>(MakeGroup("root", {"Game Logic"}, 3));
    const std::string stored = mStreams.StoredBody(*source);
    LogicGroup copy(*source);
    EXPECT_EQ(mStreams.StoredBody(copy), stored);
    EXPECT_EQ(copy.mLogicGroups.GetCapacity(), source->mLogicGroups.GetCapacity());

    copy.mLogicGroups[0].mItems.begin()->second.SetKeyValue<int>(Symbol("Score"), 99, true);
    EXPECT_EQ(mStreams.StoredBody(*source), stored);
    source.reset(); // frees only its own children and items
    EXPECT_EQ(copy.mLogicGroups[2].mName, "root.2");
    EXPECT_EQ(copy.mLogicGroups[2].mItems.begin()->second.mName, "Game Logic");
}

TEST_F(LogicGroupTest, AssignmentLeavesTheSourcesChildrenAndKeepsStorageThatHoldsThem) {
    struct Case {
        int mOwnChildren;
        int mSourceChildren;
    };
    const Case cases[] = {{10, 3}, {1, 12}, {0, 0}, {3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mOwnChildren << " children assigned " << c.mSourceChildren);
        LogicGroup target = MakeGroup("target", {"Old"}, c.mOwnChildren);
        const LogicGroup source = MakeGroup("source", {"Game Logic", "Elaine"}, c.mSourceChildren);
        const int ownCapacity = target.mLogicGroups.GetCapacity();
        const LogicGroup* ownStorage = target.mLogicGroups.begin();
        target = source;

        ASSERT_EQ(target.mLogicGroups.GetSize(), c.mSourceChildren);
        for (int i = 0; i < c.mSourceChildren; ++i)
            EXPECT_EQ(mStreams.StoredBody(target.mLogicGroups[i]),
                      mStreams.StoredBody(const_cast<LogicGroup&>(source.mLogicGroups[i])));
        EXPECT_EQ(mStreams.StoredBody(target), mStreams.StoredBody(const_cast<LogicGroup&>(source)));
        const int sourceCapacity = source.mLogicGroups.GetCapacity();
        EXPECT_EQ(target.mLogicGroups.GetCapacity(), std::max(ownCapacity, sourceCapacity));
        if (ownCapacity >= sourceCapacity) {
            EXPECT_EQ(target.mLogicGroups.begin(), ownStorage);
        }
    }
}

TEST_F(LogicGroupTest, AGroupCanBeAssignedOneOfItsOwnAncestors) {
    LogicGroup root = MakeGroup("root", {"Game Logic"}, 2);
    root.mLogicGroups[1].mLogicGroups.AppendElement(MakeGroup("deep", {"Elaine"}, 1));
    LogicGroup before = root;
    const std::string expected = mStreams.StoredBody(before);

    LogicGroup& deep = root.mLogicGroups[1].mLogicGroups[0];
    deep = root;
    EXPECT_EQ(mStreams.StoredBody(deep), expected);
    root.mLogicGroups[0] = root;
    EXPECT_EQ(root.mLogicGroups[0].mLogicGroups[1].mLogicGroups[0].mName, "root");
}

TEST_F(LogicGroupTest, AGroupCanBeAssignedOneOfItsOwnDescendants) {
    LogicGroup root = MakeGroup("root", {}, 2);
    root.mLogicGroups[1].mLogicGroups.AppendElement(MakeGroup("deep", {"Elaine"}, 2));
    LogicGroup deep = root.mLogicGroups[1].mLogicGroups[0];
    const std::string expected = mStreams.StoredBody(deep);

    root = root.mLogicGroups[1].mLogicGroups[0];
    EXPECT_EQ(mStreams.StoredBody(root), expected);
    root = root.mLogicGroups[0];
    EXPECT_EQ(root.mName, "deep.0");
    EXPECT_TRUE(root.mLogicGroups.IsEmpty());
}

TEST_F(LogicGroupTest, ClearingEmptiesTheTreeResetsTheCodesAndKeepsNameAndStorage) {
    LogicGroup group = MakeGroup("kept", {"Game Logic"}, 5);
    const int capacity = group.mLogicGroups.GetCapacity();
    group.Clear();
    EXPECT_EQ(group.mOperator, 1);
    EXPECT_EQ(group.mGroupOperator, 1);
    EXPECT_EQ(group.mType, 1);
    EXPECT_TRUE(group.mItems.empty());
    EXPECT_EQ(group.mLogicGroups.GetSize(), 0);
    EXPECT_EQ(group.mLogicGroups.GetCapacity(), capacity);
    EXPECT_EQ(group.mName, "kept");
}

TEST_F(LogicGroupTest, AnItemIsStoredAsItsSetThenNameAndThreeKeyMaps) {
    LogicGroup::LogicItem item;
    // The set: version (raised to 1 on writing), flags with the item's 0x20, no parents, no keys.
    const std::string emptySet = Block(LE32(1) + LE32(0x20) + Block(LE32(0)) + Block(LE32(0)));
    EXPECT_EQ(mStreams.StoredBody(item), emptySet + Block(Text("")) + Block(LE32(0)) + Block(LE32(0)) + Block(LE32(0)));

    item.mName = "Wanderer";
    item.mKeyComparisonList[Symbol("Score")] = 3;
    const std::string comparison = LE32(1) + LE64(Symbol("Score").GetCRC()) + LE32(0) + LE32(3);
    EXPECT_EQ(mStreams.StoredBody(item),
              emptySet + Block(Text("Wanderer")) + Block(LE32(0)) + Block(comparison) + Block(LE32(0)));
}

TEST_F(LogicGroupTest, ItemCopiesAndAssignmentsTakeKeysNameAndMapsAndOwnThem) {
    auto source = std::make_unique<LogicGroup::LogicItem>(MakeItem("Wanderer", 5));
    const std::string stored = mStreams.StoredBody(*source);

    LogicGroup::LogicItem copy(*source);
    LogicGroup::LogicItem assigned{String("Old")};
    assigned.SetKeyValue<int>(Symbol("Gone"), 1, true);
    assigned.mKeyActionList[Symbol("Gone")] = 2;
    assigned = *source;
    source.reset();

    for (LogicGroup::LogicItem* item : {&copy, &assigned}) {
        EXPECT_EQ(mStreams.StoredBody(*item), stored);
        EXPECT_FALSE(item->ExistKey(Symbol("Gone"), false));
        int score = 0;
        EXPECT_TRUE(item->GetKeyValue<int>(Symbol("Score"), score, false));
        EXPECT_EQ(score, 5);
    }
    LogicGroup::LogicItem& alias = assigned;
    assigned = alias;
    EXPECT_EQ(mStreams.StoredBody(assigned), stored);
}

TEST(LogicItemEntries, NewGivesItemsWholeBlocksAndTheCopyEntriesCopy) {
    MetaClassDescription* d = GetMetaClassDescription<LogicGroup::LogicItem>();
    auto* first = static_cast<LogicGroup::LogicItem*>(d->New());
    auto* second = static_cast<LogicGroup::LogicItem*>(d->New());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Blocks of a bare property set would overlap the next item.
    const auto distance = reinterpret_cast<std::intptr_t>(second) - reinterpret_cast<std::intptr_t>(first);
    EXPECT_GE(std::abs(distance), static_cast<std::intptr_t>(sizeof(LogicGroup::LogicItem)));
    EXPECT_TRUE(first->mPropertyFlags.Test(LogicGroup::LogicItem::kFlagLogicItem));

    second->mName = "Elaine";
    second->mKeyNegateList[Symbol("Met")] = true;
    alignas(LogicGroup::LogicItem) unsigned char memory[sizeof(LogicGroup::LogicItem)];
    d->CopyConstruct(memory, second);
    auto* copy = reinterpret_cast<LogicGroup::LogicItem*>(memory);
    EXPECT_EQ(copy->mName, "Elaine");
    EXPECT_TRUE(copy->mKeyNegateList.at(Symbol("Met")));
    d->Destroy(copy);
    d->Delete(first);
    d->Delete(second);
}
