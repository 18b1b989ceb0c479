// Nodes: chain-context derivation, the chain head, copies of container nodes, renewing ids and
// the stored form of node kinds.
#include "DlgTestSupport.h"
#include "dlg/data/DlgConditionalCase.h"
#include "dlg/data/DlgNodeChoices.h"
#include "dlg/data/DlgNodeConditional.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgNodeJump.h"
#include "dlg/data/DlgNodeLogic.h"
#include "dlg/data/DlgNodeNotes.h"
#include "dlg/data/DlgNodeParallel.h"
#include "dlg/data/DlgNodeScript.h"
#include "dlg/data/DlgNodeSequence.h"
#include "dlg/data/DlgNodeStart.h"
#include "dlg/data/DlgNodeText.h"
#include "meta/Meta.h"
#include "propertyset/PropertySet.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
DlgNodeSequence::Element* NewElement(std::uint64_t id, int repeat) {
    auto* element = new DlgNodeSequence::Element();
    element->mDlgObjID = Id(id);
    element->mLink = DlgNodeLink(Id(id + 100), 2);
    element->mRepeat = repeat;
    return element;
}
} // namespace

TEST(DlgNode, InitializeDerivesAnUnspecifiedChainContextFromTheClassFlags) {
    struct Case {
        const char* mKind;
        std::unique_ptr<DlgNode> mpNode;
        int mExpected;
    };
    Case cases[] = {
        {"exit 0x01", std::make_unique<DlgNodeExit>(), 2},         {"text 0x54", std::make_unique<DlgNodeText>(), 3},
        {"sequence 0x62", std::make_unique<DlgNodeSequence>(), 1}, {"start 0x42", std::make_unique<DlgNodeStart>(), 1},
        {"jump 0x02", std::make_unique<DlgNodeJump>(), 1},         {"notes 0x08", std::make_unique<DlgNodeNotes>(), 1},
        {"choices 0x61", std::make_unique<DlgNodeChoices>(), 2},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.mKind);
        EXPECT_TRUE(c.mpNode->Initialize());
        EXPECT_EQ(c.mpNode->mChainContextTypeID, c.mExpected);
        EXPECT_EQ(c.mpNode->mPrev.mRequiredCCType, c.mExpected);
        EXPECT_EQ(c.mpNode->mNext.mRequiredCCType, c.mExpected);
    }
    // A type already set is kept whatever the flags say.
    DlgNodeText text;
    text.mChainContextTypeID = 2;
    text.Initialize();
    EXPECT_EQ(text.mChainContextTypeID, 2);
}

TEST(DlgNode, ChainHeadIsPrevOnlyForTheFirstNodeOfAChain) {
    DlgNodeExit node;
    node.mPrev.mDlgObjID = Id(77);
    EXPECT_EQ(node.GetChainHeadID(), DlgObjID::kNullID);
    node.mFlags.Set(DlgNode::eFirstInChain);
    EXPECT_EQ(node.GetChainHeadID(), Id(77));
}

TEST(DlgNode, ACopiedContainerNamesAndOwnsItsOwnSets) {
    auto source = std::make_unique<DlgNodeSequence>();
    source->mDlgObjID = Id(1);
    source->mName = Symbol("seq");
    source->mPlaybackMode = DlgNodeSequence::eShuffle;
    source->mElemUseCriteria.mClassIDs.insert(12);
    source->mElements.AddChild(NewElement(10, 4));
    source->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)->SetKeyValue(Symbol("k"), 5, true);

    auto* copy = new DlgNodeSequence(*source);
    source.reset();
    EXPECT_EQ(copy->mDlgObjID, Id(1));
    EXPECT_EQ(copy->mName, Symbol("seq"));
    EXPECT_EQ(copy->mPlaybackMode, DlgNodeSequence::eShuffle);
    EXPECT_EQ(copy->mElemUseCriteria.mClassIDs.count(12), 1u);
    ASSERT_EQ(copy->mChildSets.size(), 1u);
    EXPECT_EQ(copy->FindChildSet(Symbol("elements")).Get(), &copy->mElements);
    ASSERT_EQ(copy->mElements.GetNumberOfChildren(), 1);
    EXPECT_EQ(static_cast<DlgNodeSequence::Element*>(copy->mElements.GetChild(0))->mRepeat, 4);
    int value = 0;
    ASSERT_TRUE(copy->mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));
    EXPECT_TRUE(copy->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)->GetKeyValue(Symbol("k"), value, false));
    EXPECT_EQ(value, 5);
    DCArray<Ptr<DlgChildSet>> sets;
    sets.AppendElement(nullptr);
    EXPECT_EQ(copy->GetChildSets(sets), 2);
    EXPECT_EQ(sets[1].Get(), &copy->mElements);
    delete copy;
}

TEST(DlgNode, CopyingThroughTheRegistryCopiesTheWholeKind) {
    DlgNodeConditional source;
    source.mDlgObjID = Id(3);
    auto* kase = new DlgConditionalCase();
    kase->mName = Symbol("case");
    source.mCases.AddChild(kase);
    MetaClassDescription* type = GetMetaClassDescription<DlgNodeConditional>();
    void* copy = type->New();
    ASSERT_NE(copy, nullptr);
    type->Destroy(copy);
    type->CopyConstruct(copy, &source);
    auto* node = static_cast<DlgNodeConditional*>(copy);
    EXPECT_EQ(node->mDlgObjID, Id(3));
    ASSERT_EQ(node->mCases.GetNumberOfChildren(), 1);
    EXPECT_NE(node->mCases.GetChild(0), kase);
    EXPECT_EQ(node->mCases.GetChild(0)->mName, Symbol("case"));
    EXPECT_EQ(node->FindChildSet(Symbol("cases")).Get(), &node->mCases);
    type->Delete(copy);
}

TEST(DlgNode, RenewingIdsReachesNestedOwnersButNotLinks) {
    DlgNodeSequence node;
    node.mDlgObjID = Id(1);
    node.mNext.mDlgObjID = Id(2);
    node.mElements.AddChild(NewElement(10, 2));
    EXPECT_EQ(Meta::PerformOperation(&node, GetMetaClassDescription<DlgNodeSequence>(), nullptr, eMetaOpVisit, nullptr),
              eMetaOp_Succeed);
    EXPECT_EQ(node.mDlgObjID.mID.GetCRC(), 0u);
    EXPECT_EQ(node.mNext.mDlgObjID, Id(2));
    DlgChild* element = node.mElements.GetChild(0);
    EXPECT_EQ(element->mDlgObjID.mID.GetCRC(), 0u);
    EXPECT_EQ(element->mLink.mDlgObjID, Id(110));
}

TEST(DlgNode, KindsReadBackWhatTheyWrote) {
    ObjectStreams streams;
    DlgNodeSequence sequence;
    sequence.mDlgObjID = Id(0x11);
    sequence.mPrev = DlgNodeLink(Id(0x12), 3);
    sequence.mName = Symbol("name");
    sequence.mFlags = Flags(0x4);
    sequence.mChainContextTypeID = 3;
    sequence.mTaskID = 9;
    sequence.mVisCond.mbDiesOff = true;
    sequence.mVisCond.mScriptVisCond = "return true";
    sequence.mVisCond.mDownstreamVisCond.mMaxNumNodeEvals = 7;
    sequence.mLifetimeMode = DlgNodeSequence::eLooping;
    sequence.mElemUseCriteria.mTestType.mVal = 2;
    sequence.mElemUseCriteria.mClassFlags = Flags(0x21);
    sequence.mElements.AddChild(NewElement(0x20, 5));
    ObjectStreams::Written written = streams.Write(sequence);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    DlgNodeSequence read;
    ObjectStreams::Read reading = streams.ReadBack(read, written);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reading.mErrorFlags, 0u);
    EXPECT_EQ(read.mDlgObjID, Id(0x11));
    EXPECT_EQ(read.mPrev.mDlgObjID, Id(0x12));
    EXPECT_EQ(read.mPrev.mRequiredCCType, 3);
    EXPECT_EQ(read.mName, Symbol("name"));
    EXPECT_EQ(read.mFlags, Flags(0x4));
    EXPECT_EQ(read.mChainContextTypeID, 3);
    EXPECT_EQ(read.mTaskID, 9u);
    EXPECT_TRUE(read.mVisCond.mbDiesOff);
    EXPECT_EQ(std::string(read.mVisCond.mScriptVisCond), "return true");
    EXPECT_EQ(read.mVisCond.mDownstreamVisCond.mMaxNumNodeEvals, 7);
    EXPECT_EQ(read.mLifetimeMode, DlgNodeSequence::eLooping);
    EXPECT_EQ(read.mPlaybackMode, DlgNodeSequence::eSequential);
    EXPECT_EQ(read.mElemUseCriteria.mTestType.mVal, 2);
    EXPECT_EQ(read.mElemUseCriteria.mDefaultResult.mVal, 2);
    EXPECT_EQ(read.mElemUseCriteria.mClassFlags, Flags(0x21));
    ASSERT_EQ(read.mElements.GetNumberOfChildren(), 1);
    EXPECT_EQ(static_cast<DlgNodeSequence::Element*>(read.mElements.GetChild(0))->mRepeat, 5);

    DlgNodeJump jump;
    jump.mJumpToLink = DlgNodeLink(Id(0x30), 2);
    jump.mJumpToName = Symbol("target");
    jump.mJumpBehavior = DlgNodeJump::eReturn;
    written = streams.Write(jump);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    DlgNodeJump readJump;
    reading = streams.ReadBack(readJump, written);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(readJump.mJumpToLink.mDlgObjID, Id(0x30));
    EXPECT_EQ(readJump.mJumpToLink.mRequiredCCType, 2);
    EXPECT_EQ(readJump.mJumpToName, Symbol("target"));
    EXPECT_EQ(readJump.mJumpBehavior, DlgNodeJump::eReturn);
    EXPECT_EQ(readJump.mJumpTargetClass, DlgNodeJump::eToName);

    DlgNodeScript script;
    script.mScriptText = "Go()";
    script.mbExecuteOnInstanceRetire = true;
    written = streams.Write(script);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    DlgNodeScript readScript;
    reading = streams.ReadBack(readScript, written);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(std::string(readScript.mScriptText), "Go()");
    EXPECT_FALSE(readScript.mbBlocking);
    EXPECT_TRUE(readScript.mbExecuteOnInstanceRetire);

    DlgNodeText text;
    text.mLangResProxy.mID = 4321;
    written = streams.Write(text);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    DlgNodeText readText;
    reading = streams.ReadBack(readText, written);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(readText.mLangResProxy.mID, 4321u);
}

TEST(DlgNode, ALogicNodeCopiesAndStoresItsRule) {
    ObjectStreams streams;
    auto source = std::make_unique<DlgNodeLogic>();
    source->mRule.mName = "Gate";
    source->mRule.mActions.mLogicGroups.AddNewElement()->mName = "open";
    DlgNodeLogic copy(*source);
    source.reset();
    EXPECT_EQ(std::string(copy.mRule.mName), "Gate");
    ASSERT_EQ(copy.mRule.mActions.mLogicGroups.GetSize(), 1);
    const ObjectStreams::Written written = streams.Write(copy);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    DlgNodeLogic read;
    const ObjectStreams::Read reading = streams.ReadBack(read, written);
    ASSERT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(std::string(read.mRule.mName), "Gate");
    ASSERT_EQ(read.mRule.mActions.mLogicGroups.GetSize(), 1);
    EXPECT_EQ(std::string(read.mRule.mActions.mLogicGroups[0].mName), "open");
}
