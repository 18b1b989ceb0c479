// Folders, the cancel-choices node, a node's child lookups and a document's folders and nodes:
// stored forms, deep copies and loads that fail whole.
#include "dlg/data/DlgFolder.h"
#include "DlgTestSupport.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgChoice.h"
#include "dlg/data/DlgDataHooks.h"
#include "dlg/data/DlgFolderChild.h"
#include "dlg/data/DlgNodeCancelChoices.h"
#include "dlg/data/DlgNodeChoices.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgNodeSequence.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class DlgFolderTest : public testing::Test {
protected:
    void SetUp() override { RegisterDlgDataTypes(); }

    static DlgFolder* NewFolder(std::uint64_t id, const char* name, int children) {
        auto* folder = new DlgFolder();
        folder->mDlgObjID = Id(id);
        folder->mName = Symbol(name);
        for (int i = 0; i < children; ++i)
            folder->AddChild(NewChild<DlgFolderChild>(id * 10 + i, "chain"));
        return folder;
    }

    // A choices node (id 1) with two choices and a pre-choice, an exit (id 2) after it.
    static void FillGraph(Dlg& dlg) {
        dlg.mName = "Graph.dlog";
        dlg.mFolders.AppendElement(NewFolder(50, "main", 2));
        dlg.mFolders.AppendElement(NewFolder(60, "side", 0));
        auto* choices = new DlgNodeChoices();
        choices->mDlgObjID = Id(1);
        choices->mNext.mDlgObjID = Id(2);
        choices->mChoices.AddChild(NewChild<DlgChoice>(11, "yes"));
        choices->mChoices.AddChild(NewChild<DlgChoice>(12, "no"));
        choices->mPreChoice.AddChild(NewChild<DlgChoicesChildPre>(13, "pre"));
        dlg.mNodes.AppendElement(choices);
        auto* exit = new DlgNodeExit();
        exit->mDlgObjID = Id(2);
        exit->mName = Symbol("end");
        dlg.mNodes.AppendElement(exit);
    }

    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    ObjectStreams mStreams;
};

} // namespace

TEST_F(DlgFolderTest, AFolderStoresItsIdChildrenTaskAndName) {
    EXPECT_EQ(MembersOf(GetMetaClassDescription<DlgFolder>()),
              (std::vector<MemberInfo>{{"Baseclass_DlgObjIDOwner", "DlgObjIDOwner", 0x10},
                                       {"Baseclass_DlgChildSet", "DlgChildSet", 0x10},
                                       {"Baseclass_TaskOwner", "TaskOwner", 0x10},
                                       {"mName", "Symbol", 0}}));
    for (int children : {0, 2}) {
        SCOPED_TRACE(children);
        std::unique_ptr<DlgFolder> stored(NewFolder(7, "intro", children));
        stored->mTaskID = 3;
        const ObjectStreams::Written written = mStreams.Write(*stored);
        ASSERT_EQ(written.mResult, eMetaOp_Succeed);
        DlgFolder read;
        read.AddChild(NewChild<DlgFolderChild>(99, "old"));
        const ObjectStreams::Read reading = mStreams.ReadBack(read, written);
        ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
        EXPECT_EQ(read.mDlgObjID, Id(7));
        EXPECT_EQ(read.mTaskID, 3u);
        EXPECT_EQ(read.mName, Symbol("intro"));
        ASSERT_EQ(read.GetNumberOfChildren(), children);
        for (int i = 0; i < children; ++i) {
            EXPECT_EQ(read.GetChild(i)->GetMetaClassDescription(), GetMetaClassDescription<DlgFolderChild>());
            EXPECT_EQ(read.GetChild(i)->mDlgObjID, Id(70 + i));
        }
    }
    // Every base answers for the whole folder.
    DlgFolder folder;
    EXPECT_EQ(static_cast<DlgChildSet&>(folder).GetThis(), &folder);
    EXPECT_EQ(static_cast<TaskOwner&>(folder).GetMetaClassDescription(), GetMetaClassDescription<DlgFolder>());
    EXPECT_EQ(folder.GetChildClassDescription(), GetMetaClassDescription<DlgFolderChild>());
}

TEST_F(DlgFolderTest, ACancelChoicesNodeKeepsItsGroupThroughStoreAndCopy) {
    EXPECT_EQ(MembersOf(GetMetaClassDescription<DlgNodeCancelChoices>()),
              (std::vector<MemberInfo>{{"Baseclass_DlgNode", "DlgNode", 0x10}, {"mCancelGroup", "int", 0x20}}));
    DlgNodeCancelChoices fresh;
    EXPECT_EQ(fresh.mCancelGroup, 1);
    EXPECT_TRUE(fresh.Initialize());
    EXPECT_EQ(fresh.mChainContextTypeID, 2);

    DlgNodeCancelChoices stored;
    stored.mCancelGroup = 7;
    stored.mDlgObjID = Id(5);
    const ObjectStreams::Written written = mStreams.Write(stored);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody.substr(written.mFile.mBody.size() - 4), LE32(7));
    DlgNodeCancelChoices read;
    ASSERT_EQ(mStreams.ReadBack(read, written).mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mCancelGroup, 7);
    EXPECT_EQ(read.mDlgObjID, Id(5));
    EXPECT_EQ(DlgNodeCancelChoices(read).mCancelGroup, 7);
}

TEST_F(DlgFolderTest, ADefaultSequenceStoresItsElementsBeforeItsModes) {
    DlgNodeSequence sequence;
    const ObjectStreams::Written written = mStreams.Write(sequence);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_NE(written.mFile.mBody.find(Block(Block(LE32(0))) + LE32(1) + LE32(3)), std::string::npos);

    DlgNodeSequence::DlgChildSetElement elements;
    elements.AddChild(new DlgNodeSequence::Element());
    const ObjectStreams::Written element = mStreams.Write(elements);
    ASSERT_EQ(element.mResult, eMetaOp_Succeed);
    // The element ends with mRepeat eOne and mPlayPosition eUnspecified.
    EXPECT_EQ(element.mFile.mBody.substr(element.mFile.mBody.size() - 8), LE32(2) + LE32(1));
}

TEST_F(DlgFolderTest, NodeLookupsSearchTheNamedSetsInMapOrder) {
    DlgNodeChoices node;
    node.mDlgObjID = Id(1);
    node.mNext.mDlgObjID = Id(2);
    node.mChoices.AddChild(NewChild<DlgChoice>(11, "yes"));
    node.mChoices.AddChild(NewChild<DlgChoice>(12, "same"));
    DlgChoicesChildPost* post = NewChild<DlgChoicesChildPost>(14, "same");
    post->mLink.mDlgObjID = DlgObjID::kNullID; // an empty chain is no successor
    node.mPostChoice.AddChild(post);

    struct Case {
        std::uint64_t mId;
        const char* mpSet;
        int mIndex;
    };
    const Case cases[] = {{11, "choices", 0}, {12, "choices", 1}, {14, "post-choices", 0}, {99, "", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mId);
        Symbol setName("junk");
        int index = 42;
        Ptr<DlgChild> child = node.FindChild(Id(c.mId), setName, &index);
        EXPECT_EQ(child.Get() != nullptr, c.mIndex >= 0);
        EXPECT_EQ(setName, c.mpSet[0] != '\0' ? Symbol(c.mpSet) : Symbol());
        EXPECT_EQ(index, c.mIndex);
    }

    // The map orders its sets by the value of their names' Symbols.
    std::vector<std::pair<Symbol, std::uint64_t>> order = {
        {Symbol("choices"), 12}, {Symbol("post-choices"), 14}, {Symbol("pre-choices"), 0}};
    std::sort(order.begin(), order.end());
    const std::uint64_t firstSame = order[0].second == 0 ? order[1].second : order[0].second;
    EXPECT_EQ(node.FindChildByName(Symbol("same"))->mDlgObjID, Id(firstSame));
    EXPECT_EQ(node.FindChildByName(Symbol("absent")).Get(), nullptr);

    DCArray<DlgObjID> ids;
    ids.AppendElement(Id(1000));
    EXPECT_EQ(node.CollectChildIDs(ids, true), 4);
    ASSERT_EQ(ids.GetSize(), 5);
    EXPECT_EQ(ids[1], Id(1));
    Set<Ptr<DlgChild>> children;
    EXPECT_TRUE(node.CollectChildren(children));
    EXPECT_EQ(children.size(), 3u);
    Set<Ptr<DlgChildSet>> sets;
    EXPECT_EQ(node.CollectChildSets(sets), 3);

    // Successors: the chains of pre, choices, post in that order, then mNext.
    DCArray<DlgObjID> next;
    EXPECT_EQ(node.GetNextNodeIDs(next), 3);
    ASSERT_EQ(next.GetSize(), 3);
    EXPECT_EQ(next[0], Id(111));
    EXPECT_EQ(next[1], Id(112));
    EXPECT_EQ(next[2], Id(2));

    DlgNodeExit leaf;
    DCArray<Ptr<DlgChildSet>> none;
    none.AppendElement(&node.mChoices);
    EXPECT_EQ(leaf.GetChildSets(none), 0);
    EXPECT_EQ(none.GetSize(), 1);
    EXPECT_EQ(leaf.GetNextNodeIDs(next), 0);
    EXPECT_FALSE(leaf.CollectChildren(children));
}

TEST_F(DlgFolderTest, ADocumentReadsBackItsFoldersAndNodes) {
    Dlg stored;
    FillGraph(stored);
    const ObjectStreams::Written written = mStreams.Write(stored);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    Dlg read;
    read.mNodes.AppendElement(new DlgNodeExit()); // deleted by the read
    const ObjectStreams::Read reading = mStreams.ReadBack(read, written);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reading.mConsumed, written.mFile.mBody.size());
    ASSERT_EQ(read.mFolders.GetSize(), 2);
    EXPECT_EQ(read.GetFolder(0)->mName, Symbol("main"));
    EXPECT_EQ(read.GetFolder(0)->GetNumberOfChildren(), 2);
    EXPECT_EQ(read.GetFolder(1)->mDlgObjID, Id(60));
    int position = -5;
    EXPECT_EQ(read.FindFolder(Id(60), &position), read.GetFolder(1));
    EXPECT_EQ(position, 1);
    EXPECT_EQ(read.FindFolder(Id(61), &position).Get(), nullptr);
    EXPECT_EQ(position, -1);
    // Indexes outside the folders answer null rather than reading past them.
    for (int index : {-1, 2, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(read.GetFolder(index).Get(), nullptr);
    }
    ASSERT_EQ(read.mNodes.GetSize(), 2);
    auto* choices = dynamic_cast<DlgNodeChoices*>(read.FindNode(Id(1)));
    ASSERT_NE(choices, nullptr);
    EXPECT_EQ(choices->mChoices.GetNumberOfChildren(), 2);
    EXPECT_EQ(choices->GetPreChoice()->mName, Symbol("pre"));
    EXPECT_EQ(choices->FindChildSet(Symbol("choices")).Get(), &choices->mChoices);
    EXPECT_EQ(read.FindNode(Id(2))->mName, Symbol("end"));
    EXPECT_EQ(read.FindNode(Id(3)), nullptr);
}

TEST_F(DlgFolderTest, ACopiedDocumentOwnsCopiesOfItsFoldersAndNodes) {
    auto source = std::make_unique<Dlg>();
    FillGraph(*source);
    Dlg copy(*source);
    Dlg assigned;
    assigned = *source;
    source.reset();
    for (Dlg* dlg : {&copy, &assigned}) {
        ASSERT_EQ(dlg->mFolders.GetSize(), 2);
        EXPECT_EQ(dlg->GetFolder(0)->GetNumberOfChildren(), 2);
        ASSERT_EQ(dlg->mNodes.GetSize(), 2);
        auto* choices = dynamic_cast<DlgNodeChoices*>(dlg->FindNode(Id(1)));
        ASSERT_NE(choices, nullptr);
        EXPECT_EQ(choices->FindChildSet(Symbol("pre-choices")).Get(), &choices->mPreChoice);
        EXPECT_EQ(choices->mChoices.GetChild(1)->mName, Symbol("no"));
    }
    EXPECT_NE(copy.mNodes[0].Get(), assigned.mNodes[0].Get());
}

// A record of an unknown or wrong type, or a count the data cannot hold, fails the whole load:
// no folder or node of it is kept (the sanitiser reports any that leaks).
TEST_F(DlgFolderTest, ADamagedDocumentFailsWholeAndKeepsNothing) {
    Dlg stored;
    FillGraph(stored);
    const ObjectStreams::Written good = mStreams.Write(stored);
    ASSERT_EQ(good.mResult, eMetaOp_Succeed);
    const std::string exitHash = LE64(GetMetaClassDescription<DlgNodeExit>()->mHash);
    const std::string childHash = LE64(GetMetaClassDescription<DlgChoice>()->mHash);
    Dlg empty;
    const ObjectStreams::Written bare = mStreams.Write(empty);
    ASSERT_EQ(bare.mResult, eMetaOp_Succeed);
    const std::size_t counts = bare.mFile.mBody.size() - 8;

    struct Case {
        const char* mpWhat;
        const ObjectStreams::Written* mpBase;
        std::size_t mAt;
        std::string mBytes;
    };
    const Case cases[] = {
        {"unknown node type", &good, good.mFile.mBody.find(exitHash), LE64(0x0123456789ABCDEFull)},
        {"a node type that is no node", &good, good.mFile.mBody.find(exitHash),
         LE64(GetMetaClassDescription<DlgFolder>()->mHash)},
        {"unknown child type", &good, good.mFile.mBody.find(childHash), LE64(0x0BADC0DE0BADC0DEull)},
        {"negative folder count", &bare, counts, LE32(0xFFFFFFFFu)},
        {"folder count beyond the data", &bare, counts, LE32(1000)},
        {"negative node count", &bare, counts + 4, LE32(0x80000000u)},
        {"node count beyond the data", &bare, counts + 4, LE32(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpWhat);
        ASSERT_NE(c.mAt, std::string::npos);
        ObjectStreams::Written damaged = *c.mpBase;
        damaged.mFile.mBody.replace(c.mAt, c.mBytes.size(), c.mBytes);
        ConsoleRecorder console;
        Dlg read;
        const ObjectStreams::Read reading = mStreams.ReadBack(read, damaged);
        EXPECT_EQ(reading.mResult, eMetaOp_Fail);
        EXPECT_NE(reading.mErrorFlags, 0u);
        EXPECT_EQ(read.mFolders.GetSize(), 0);
        EXPECT_EQ(read.mNodes.GetSize(), 0);
        EXPECT_FALSE(console.Lines().empty());
    }
}
