// Visibility at run time: the script test's text and the values that hide, die-off kept in the
// context's instance properties, and the order of the tests.
#include "DlgRunTestSupport.h"
#include "DlgTestSupport.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgDataHooks.h"
#include "dlg/data/DlgNodeText.h"
#include "dlg/runtime/DlgVisibilityConditionsOwnerInstance.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An owner whose downstream test answers as told and counts its calls.
class ProbeOwner : public DlgVisibilityConditionsOwnerInstance {
public:
    using DlgVisibilityConditionsOwnerInstance::DlgVisibilityConditionsOwnerInstance;
    bool EvaluateDownstream() override {
        ++mDownstreamCalls;
        return mbDownstream;
    }
    bool mbDownstream = true;
    int mDownstreamCalls = 0;
};

class DlgVisibilityTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterDlgDataTypes();
        mNode.mDlgObjID = Id(0x1234);
        DlgVisibilityConditionsOwnerInstance::RegisterDiedOffKey(mNode, mNode.GetID());
    }

    Ptr<DlgContext> Context() {
        return Ptr<DlgContext>(new DlgContext(Handle<Dlg>(), DlgContext::eModeRun, &mGenerator, mpProps.get()));
    }

    ConsoleRecorder mConsole;
    ScriptRecorder mScripts;
    UID::Generator mGenerator;
    std::unique_ptr<PropertySet> mpProps{NewRuntimeProps()};
    DlgNodeText mNode;
};

} // namespace

TEST_F(DlgVisibilityTest, ScriptTextsRunAsReturnChunksUnlessTheyReturnThemselves) {
    struct Case {
        const char* mText;
        const char* mRun; // nullptr: nothing runs
    };
    const Case cases[] = {
        {"x > 3", "return x > 3\n"},
        {"  return y ", "return y"},
        {"\t\r\nIsOpen()\n ", "return IsOpen()\n"},
        {"local a = 1 return a", "local a = 1 return a"},
        {"returned", "return returned\n"},
        {" \t\r\n", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        mScripts.mTexts.clear();
        mNode.mVisCond.mScriptVisCond = String(c.mText);
        ProbeOwner owner(&mNode.mVisCond);
        EXPECT_TRUE(owner.EvaluateVisibility(&mNode, Context()));
        if (c.mRun == nullptr)
            EXPECT_TRUE(mScripts.mTexts.empty());
        else
            EXPECT_EQ(mScripts.mTexts, std::vector<std::string>{c.mRun});
    }
}

TEST_F(DlgVisibilityTest, FalseOrNilInAnyCaseHidesAndOtherValuesDoNot) {
    struct Case {
        std::vector<std::string> mValues;
        bool mVisible;
    };
    const Case cases[] = {
        {{"FALSE"}, false}, {{"false"}, false}, {{"Nil"}, false},      {{"0"}, true},         {{"FAILED"}, true},
        {{}, true},         {{"true"}, true},   {{"1", "nil"}, false}, {{"falsehood"}, true},
    };
    mNode.mVisCond.mScriptVisCond = String("Check()");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.mValues));
        mScripts.mResults = c.mValues;
        ProbeOwner owner(&mNode.mVisCond);
        EXPECT_EQ(owner.EvaluateVisibility(&mNode, Context()), c.mVisible);
    }
}

TEST_F(DlgVisibilityTest, AMarkedOwnerThatDiesOffStaysHiddenInContextsSharingItsProperties) {
    mNode.mVisCond.mbDiesOff = true;
    Ptr<DlgContext> context = Context();
    ProbeOwner owner(&mNode.mVisCond);
    EXPECT_TRUE(owner.EvaluateVisibility(&mNode, context));
    owner.MarkUsed(&mNode, context);

    Symbol key = mNode.GetID().mID;
    key.Concat("vis died off");
    EXPECT_EQ(mNode.GetStatePropKey(DlgVisibilityConditionsOwnerInstance::kDiedOffKeyID), key);
    bool diedOff = false;
    ASSERT_TRUE(mpProps->GetKeyValue<bool>(key, diedOff, false));
    EXPECT_TRUE(diedOff);
    EXPECT_FALSE(owner.EvaluateVisibility(&mNode, context));

    // A new instance in another run over the same properties reloads the flag.
    ProbeOwner later(&mNode.mVisCond);
    EXPECT_FALSE(later.EvaluateVisibility(&mNode, Context()));
    // The script still runs, every time, although the answer is already false.
    mScripts.mTexts.clear();
    mNode.mVisCond.mScriptVisCond = String("Count()");
    EXPECT_FALSE(later.EvaluateVisibility(&mNode, Context()));
    EXPECT_EQ(mScripts.mTexts.size(), 1u);
}

TEST_F(DlgVisibilityTest, AStoredDiedOffValueNeverHidesAnOwnerThatDoesNotDieOff) {
    mNode.mVisCond.mbDiesOff = true;
    ProbeOwner owner(&mNode.mVisCond);
    owner.MarkUsed(&mNode, Context());
    mNode.mVisCond.mbDiesOff = false;
    ProbeOwner again(&mNode.mVisCond);
    EXPECT_TRUE(again.EvaluateVisibility(&mNode, Context()));
    // Without mbDiesOff, MarkUsed stores nothing.
    DlgNodeText other;
    other.mDlgObjID = Id(0x99);
    DlgVisibilityConditionsOwnerInstance::RegisterDiedOffKey(other, other.GetID());
    ProbeOwner plain(&other.mVisCond);
    plain.MarkUsed(&other, Context());
    EXPECT_FALSE(plain.HasDiedOffState(&other, Context()));
    // An owner without a registered key keeps no state under the empty key.
    DlgNodeText unregistered;
    unregistered.mVisCond.mbDiesOff = true;
    ProbeOwner loose(&unregistered.mVisCond);
    loose.MarkUsed(&unregistered, Context());
    EXPECT_FALSE(mpProps->ExistKey(Symbol(), false));
}

TEST_F(DlgVisibilityTest, DownstreamIsAskedOnlyWithTypeFlagsAndItsAnswerCounts) {
    ProbeOwner owner(&mNode.mVisCond);
    owner.mbDownstream = false;
    EXPECT_TRUE(owner.EvaluateVisibility(&mNode, Context()));
    EXPECT_EQ(owner.mDownstreamCalls, 0);
    mNode.mVisCond.mDownstreamVisCond.mNodeTypeFlags.mFlags = 1u << 11;
    EXPECT_FALSE(owner.EvaluateVisibility(&mNode, Context()));
    owner.mbDownstream = true;
    EXPECT_TRUE(owner.EvaluateVisibility(&mNode, Context()));
    // Asked even when the answer is already false.
    mNode.mVisCond.mbDiesOff = true;
    owner.MarkUsed(&mNode, Context());
    EXPECT_FALSE(owner.EvaluateVisibility(&mNode, Context()));
    EXPECT_EQ(owner.mDownstreamCalls, 3);
}

TEST_F(DlgVisibilityTest, AnOwnerWhoseRecordIsGoneIsVisible) {
    auto node = std::make_unique<DlgNodeText>();
    node->mVisCond.mbDiesOff = true;
    node->mVisCond.mScriptVisCond = String("false");
    mScripts.mResults = {"false"};
    ProbeOwner owner(&node->mVisCond);
    EXPECT_FALSE(owner.EvaluateVisibility(node.get(), Context()));
    node.reset();
    mScripts.mTexts.clear();
    EXPECT_TRUE(owner.EvaluateVisibility(nullptr, Context()));
    EXPECT_TRUE(mScripts.mTexts.empty());
}
