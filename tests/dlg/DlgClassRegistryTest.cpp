// The node and child kind registries: their order, the records, the lookups and the factories.
#include "dlg/data/DlgClassRegistry.h"
#include "dlg/data/DlgChoice.h"
#include "dlg/data/DlgChoicesChildPost.h"
#include "dlg/data/DlgChoicesChildPre.h"
#include "dlg/data/DlgConditionalCase.h"
#include "dlg/data/DlgFolderChild.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class DlgClassRegistryTest : public testing::Test {
protected:
    void SetUp() override { FillDlgClassRegistries(); }
    void TearDown() override { EmptyDlgClassRegistries(); }
};

} // namespace

TEST_F(DlgClassRegistryTest, RegistriesListTheKindsInTheirFixedOrder) {
    const char* const nodes[] = {"Cancel Choices", "Choices", "Conditional", "Chore", "Exchange", "Exit",
                                 "Idle",           "Jump",    "Logic",       "Notes", "Script",   "Sequence",
                                 "Parallel",       "Start",   "Text",        "Wait"};
    ASSERT_EQ(GetDlgNodeClassInfos().GetSize(), 16);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(nodes[i]);
        EXPECT_EQ(GetDlgNodeClassInfos()[i]->mName, Symbol(nodes[i]));
    }
    const char* const children[] = {"Choice", "Pre-Choice", "Post-Choice", "Case", "Element", "PElement"};
    ASSERT_EQ(GetDlgChildClassInfos().GetSize(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(children[i]);
        EXPECT_EQ(GetDlgChildClassInfos()[i]->mName, Symbol(children[i]));
    }
    // Filling again (an engine restart) lists each kind once.
    FillDlgClassRegistries();
    EXPECT_EQ(GetDlgNodeClassInfos().GetSize(), 16);
    EXPECT_EQ(GetDlgChildClassInfos().GetSize(), 6);
}

// Every kind's record, its factory's node and its prototype agree with the kind table.
TEST_F(DlgClassRegistryTest, FactoriesMakeInitialisedNodesOfTheirKind) {
    struct Case {
        const char* mpName;
        int mType;
        std::uint32_t mFlags;
        int mChainContext;
        int mChildSets;
    };
    const Case cases[] = {
        {"Choices", 1, 0x61, 2, 3},   {"Conditional", 2, 0x62, 1, 1}, {"Chore", 3, 0x01, 2, 0},
        {"Exchange", 4, 0x51, 2, 0},  {"Exit", 5, 0x01, 2, 0},        {"Idle", 6, 0x01, 2, 0},
        {"Jump", 7, 0x02, 1, 0},      {"Logic", 8, 0x01, 2, 0},       {"Script", 9, 0x01, 2, 0},
        {"Sequence", 10, 0x62, 1, 1}, {"Start", 11, 0x42, 1, 0},      {"Text", 12, 0x54, 3, 0},
        {"Wait", 13, 0x01, 2, 0},     {"Notes", 14, 0x08, 1, 0},      {"Cancel Choices", 15, 0x01, 2, 0},
        {"Parallel", 16, 0x62, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        Ptr<DlgNodeClassInfo> info = FindNodeClassInfoByType(c.mType);
        ASSERT_NE(info.Get(), nullptr);
        EXPECT_EQ(info, FindNodeClassInfo(Symbol(c.mpName)));
        EXPECT_EQ(info->mTypeID, c.mType);
        EXPECT_EQ(info->mClassFlags, Flags(c.mFlags));
        ASSERT_NE(info->mpFactory, nullptr);
        ASSERT_NE(info->mpPrototype, nullptr);
        EXPECT_EQ(info->mpPrototype->GetType(), c.mType);

        std::unique_ptr<DlgNode> node(info->mpFactory->CreateNode().Get());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetType(), c.mType);
        EXPECT_EQ(node->GetClassInfo(), info);
        EXPECT_EQ(node->mChainContextTypeID, c.mChainContext);
        EXPECT_EQ(node->mPrev.mRequiredCCType, c.mChainContext);
        EXPECT_EQ(node->mNext.mRequiredCCType, c.mChainContext);
        // A container answers the array's whole count, a leaf 0.
        DCArray<Ptr<DlgChildSet>> sets;
        sets.AppendElement(nullptr);
        sets.AppendElement(nullptr);
        EXPECT_EQ(node->GetChildSets(sets), c.mChildSets != 0 ? 2 + c.mChildSets : 0);
        EXPECT_EQ(sets.GetSize(), 2 + c.mChildSets);
        // The flag of kinds with child sets is set on exactly those.
        EXPECT_EQ(node->GetClassFlags().Test(DlgNode::eClassHasChildSets), c.mChildSets != 0);
        EXPECT_EQ(node->mChildSets.size(), static_cast<std::size_t>(c.mChildSets));
    }
}

TEST_F(DlgClassRegistryTest, LookupsAnswerNullForWhatNoKindHas) {
    EXPECT_EQ(FindNodeClassInfoByType(15)->mName, Symbol("Cancel Choices"));
    EXPECT_EQ(FindNodeClassInfo(Symbol("cancel choices"))->mTypeID, 15);
    for (int type : {0, 17, -1, 100}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(FindNodeClassInfoByType(type).Get(), nullptr);
        EXPECT_EQ(FindNodeClassInfoByType(type).Get(), nullptr);
    }
    EXPECT_EQ(FindNodeClassInfo(Symbol("Folder")).Get(), nullptr);
    EXPECT_EQ(FindChildClassInfoByType(106).Get(), nullptr);
    // The folder child's kind stays out of the registry.
    EXPECT_EQ(FindChildClassInfoByType(105).Get(), nullptr);
}

TEST_F(DlgClassRegistryTest, ChildKindsAnswerTheirRecordOwnerAndPrototype) {
    struct Case {
        std::unique_ptr<DlgChild> mpChild;
        const char* mpName;
        int mType;
        int mOwner;
    };
    Case cases[] = {
        {std::make_unique<DlgChoice>(), "Choice", 100, 1},
        {std::make_unique<DlgChoicesChildPre>(), "Pre-Choice", 101, 1},
        {std::make_unique<DlgChoicesChildPost>(), "Post-Choice", 102, 1},
        {std::make_unique<DlgNodeSequence::Element>(), "Element", 103, 10},
        {std::make_unique<DlgConditionalCase>(), "Case", 104, 2},
        {std::make_unique<DlgNodeParallel::PElement>(), "PElement", 107, 16},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        Ptr<DlgChildClassInfo> info = FindChildClassInfoByType(c.mType);
        ASSERT_NE(info.Get(), nullptr);
        EXPECT_EQ(c.mpChild->GetClassInfo(), info);
        EXPECT_EQ(info->mName, Symbol(c.mpName));
        EXPECT_EQ(info->mOwnerNodeTypeID, c.mOwner);
        ASSERT_NE(info->mpPrototype, nullptr);
        EXPECT_EQ(info->mpPrototype->GetType(), c.mType);
        // The prototype is the child part of an object of the whole kind.
        EXPECT_EQ(info->mpPrototype->GetMetaClassDescription(), c.mpChild->GetMetaClassDescription());
    }
    // Unfilled: the empty name and type id 0.
    DlgFolderChild folderChild;
    ASSERT_NE(folderChild.GetClassInfo().Get(), nullptr);
    EXPECT_EQ(folderChild.GetClassInfo()->mTypeID, 0);
    EXPECT_EQ(folderChild.GetClassInfo()->mName, Symbol());
}

TEST_F(DlgClassRegistryTest, EmptiedRegistriesLeaveTheRecordsFilled) {
    EmptyDlgClassRegistries();
    EXPECT_EQ(GetDlgNodeClassInfos().GetSize(), 0);
    EXPECT_EQ(GetDlgChildClassInfos().GetSize(), 0);
    EXPECT_EQ(FindNodeClassInfo(Symbol("Text")).Get(), nullptr);
    EXPECT_EQ(FindChildClassInfoByType(100).Get(), nullptr);
    DlgNodeText text;
    EXPECT_EQ(text.GetClassInfo()->mName, Symbol("Text"));
    EXPECT_EQ(text.GetClassInfo()->mTypeID, 12);
    EXPECT_EQ(DlgChoice().GetClassInfo()->mName, Symbol("Choice"));
}
