// The chore, exchange and idle node kinds, whose members hold chores.
#include "DlgTestSupport.h"
#include "dlg/data/DlgNodeChore.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/data/DlgNodeIdle.h"

#include "testsupport/ConsoleRecorder.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

TEST(DlgNodeChore, StoresItsOwnMembersBeforeItsNodePart) {
    ObjectStreams streams;
    EXPECT_EQ(LayoutNames(GetMetaClassDescription<DlgNodeChore>()),
              (std::vector<std::string>{"mChore", "mPriority", "mLooping", "Baseclass_DlgNode"}));
    EXPECT_EQ(MembersOf(GetMetaClassDescription<DlgNodeChore>()),
              (std::vector<MemberInfo>{{"mChore", "Handle<Chore>", 0},
                                       {"mPriority", "int", 0},
                                       {"mLooping", "bool", 0},
                                       {"Baseclass_DlgNode", "DlgNode", 0x10}}));
    EXPECT_EQ(OperationsOf(GetMetaClassDescription<DlgNodeChore>()), (std::vector<int>{20}));

    DlgNodeChore node;
    node.mPriority = 7;
    node.mLooping = true;
    node.mName = Symbol("chore node");
    const ObjectStreams::Written written = streams.Write(node);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    // The handle's name (empty) in its size block, the priority, the flag, then the node part.
    EXPECT_EQ(written.mFile.mBody.substr(0, 13), Block(Text("")) + LE32(7) + "1");
    DlgNodeChore read;
    const ObjectStreams::Read reading = streams.ReadBack(read, written);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mPriority, 7);
    EXPECT_TRUE(read.mLooping);
    EXPECT_EQ(read.mName, Symbol("chore node"));
}

TEST(DlgNodeIdle, TheTwoOverrideOptionsCarryListsOfTheirOwn) {
    MetaClassDescription* idle = GetMetaClassDescription<DlgNodeIdle>();
    MetaMemberDescription* time = idle->FindMember(String("mOverrideOptionTime"));
    MetaMemberDescription* style = idle->FindMember(String("mOverrideOptionStyle"));
    ASSERT_NE(time->mpEnumValues, nullptr);
    ASSERT_NE(style->mpEnumValues, nullptr);
    EXPECT_NE(time->mpEnumValues, style->mpEnumValues);
    for (MetaMemberDescription* m : {time, style}) {
        std::vector<std::pair<std::string, int>> values;
        for (MetaEnumValue* v = m->mpEnumValues; v != nullptr; v = v->mpNext)
            values.emplace_back(v->mpName, v->mValue);
        EXPECT_EQ(values, (std::vector<std::pair<std::string, int>>{{"eOverride", 2}, {"eUseDefaults", 1}}));
    }
    DlgNodeIdle node;
    EXPECT_EQ(node.mTransitionTimeOverride, 0.25f);
    EXPECT_EQ(node.mTransitionStyleOverride, 4);
    EXPECT_EQ(node.mIdleSlot, 1);
}

TEST(DlgChoreNodes, DescriptionsOfTheKindsHoldingChores) {
    const std::vector<MemberInfo> node = {{"Baseclass_DlgNode", "DlgNode", 0x10}};
    MetaClassDescription* exchange = GetMetaClassDescription<DlgNodeExchange>();
    EXPECT_EQ(exchange->mFlags & ~kMetaClassInitialized, 0x8u);
    EXPECT_EQ(MembersOf(exchange), (std::vector<MemberInfo>{{"mhChore", "Handle<Chore>", 0},
                                                            {"Baseclass_DlgNode", "DlgNode", 0x10},
                                                            {"mEntries", "DCArray<DlgNodeExchange::Entry>", 0x20}}));
    EXPECT_EQ(OperationsOf(exchange), (std::vector<int>{20, 28}));
    MetaClassDescription* idle = GetMetaClassDescription<DlgNodeIdle>();
    EXPECT_EQ(idle->mFlags & ~kMetaClassInitialized, 0x8u);
    EXPECT_EQ(MembersOf(idle), (std::vector<MemberInfo>{{"Baseclass_DlgNode", "DlgNode", 0x10},
                                                        {"mhIdle", "Handle<Chore>", 0},
                                                        {"mOverrideOptionTime", "int", 0x40},
                                                        {"mOverrideOptionStyle", "int", 0x40},
                                                        {"mTransitionTimeOverride", "float", 0},
                                                        {"mTransitionStyleOverride", "int", 0x20},
                                                        {"mIdleSlot", "int", 0x20}}));
    EXPECT_EQ(GetMetaClassDescription<DlgNodeChore>()->mFlags & ~kMetaClassInitialized, 0x8u);
    MetaClassDescription* entry = GetMetaClassDescription<DlgNodeExchange::Entry>();
    EXPECT_STREQ(entry->mpTypeInfoName, "class DlgNodeExchange::Entry");
    EXPECT_EQ(MembersOf(entry), (std::vector<MemberInfo>{{"mID", "int", 0}, {"mType", "int", 0x40}}));
    EXPECT_EQ(entry->mpTypedEntries->mpCastToConcreteObject, nullptr);
    std::vector<std::pair<std::string, int>> types;
    for (MetaEnumValue* v = entry->FindMember(String("mType"))->mpEnumValues; v != nullptr; v = v->mpNext)
        types.emplace_back(v->mpName, v->mValue);
    EXPECT_EQ(types, (std::vector<std::pair<std::string, int>>{{"eNote", 2}, {"eLine", 1}}));
    EXPECT_EQ(OperationsOf(GetMetaClassDescription<DCArray<DlgNodeExchange::Entry>>()),
              (std::vector<int>{20, 15, 9, 10, 23}));
}

TEST(DlgNodeExchange, EntriesOfATypeInOrder) {
    DlgNodeExchange exchange;
    for (auto [id, type] : {std::pair{5, 1}, std::pair{2, 2}, std::pair{9, 1}}) {
        DlgNodeExchange::Entry* entry = exchange.mEntries.AddNewElement();
        entry->mID = id;
        entry->mType = type;
    }
    DCArray<int> ids;
    EXPECT_EQ(exchange.GetEntryIDsOfType(DlgNodeExchange::Entry::eLine, ids), 2);
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(ids[0], 5);
    EXPECT_EQ(ids[1], 9);
    DCArray<int> none;
    EXPECT_EQ(exchange.GetEntryIDsOfType(3, none), 0);
    EXPECT_EQ(none.GetSize(), 0);
}

TEST(DlgNodeExchange, StoresItsEntriesAfterItsNodePart) {
    ObjectStreams streams;
    DlgNodeExchange exchange;
    exchange.mFlags = Flags(0x1004);
    DlgNodeExchange::Entry* entry = exchange.mEntries.AddNewElement();
    entry->mID = 77;
    entry->mType = 3; // neither a line nor a note: kept as it is
    ObjectStreams::Written written = streams.Write(exchange);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    const std::string body = written.mFile.mBody;
    // The entries close the stream: their count, then the two ints of the one entry.
    EXPECT_EQ(body.substr(body.size() - 16), Block(LE32(1) + LE32(77) + LE32(3)));
    DlgNodeExchange read;
    ObjectStreams::Read reading = streams.ReadBack(read, written);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    ASSERT_EQ(read.mEntries.GetSize(), 1);
    EXPECT_EQ(read.mEntries[0].mID, 77);
    EXPECT_EQ(read.mEntries[0].mType, 3);
    EXPECT_EQ(read.mFlags, Flags(0x1004));
}
