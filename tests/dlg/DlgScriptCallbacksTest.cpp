// Script callbacks of running dialogs: the node callback text, which tables fire in which order,
// and that a dialog name from data reaches the script function as the text it is.
#include "dlg/runtime/DlgScriptCallbacks.h"
#include "DlgRunTestSupport.h"
#include "DlgTestSupport.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgDataHooks.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/data/DlgNodeText.h"
#include "dlg/runtime/DlgVisibilityConditionsOwnerInstance.h"
#include "meta/Function1.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ScriptFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class DlgScriptCallbacksTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterDlgDataTypes();
        mNode.mDlgObjID = Id(0x1234);
    }
    void TearDown() override { DlgScriptCallbacks::Get().ClearAll(); }

    // An exchange node instance of a run in the mode.
    Ptr<ProbeNodeInstance> Instance(int mode) {
        Ptr<DlgContext> root(new DlgContext(Handle<Dlg>(String("intro.dlog")), mode, &mGenerator, mpProps.get()));
        Ptr<ProbeNodeInstance> instance(new ProbeNodeInstance(root, Handle<Dlg>(), &mNode));
        instance->Initialize();
        return instance;
    }

    ObjCacheMgr mCache;
    ScriptRecorder mScripts;
    UID::Generator mGenerator;
    std::unique_ptr<PropertySet> mpProps{NewRuntimeProps()};
    DlgNodeExchange mNode;
};

} // namespace

TEST_F(DlgScriptCallbacksTest, AnExchangeBeginningInRunModeCallsItsTypeThenTheAllTypesFunction) {
    DlgScriptCallbacks& callbacks = DlgScriptCallbacks::Get();
    callbacks.SetNodeBegin(DlgNodeExchange::kType, String("OnEx"));
    callbacks.SetNodeBegin(DlgScriptCallbacks::kAllNodeTypes, String("OnAll"));
    callbacks.SetNodeEnd(DlgNodeText::kType, String("OnTextEnd"));

    Ptr<ProbeNodeInstance> instance = Instance(DlgContext::eModeRun);
    instance->NotifyNodeBegin();
    EXPECT_EQ(mScripts.mTexts, (std::vector<std::string>{"OnEx(\"intro.dlog\", \"dlg_id: 4660\", 1, 0);",
                                                         "OnAll(\"intro.dlog\", \"dlg_id: 4660\", 1, 0);"}));
    // The end notification comes after the update that counted this run.
    mScripts.mTexts.clear();
    EXPECT_EQ(instance->Update(), DlgNodeInstance::eDone);
    instance->NotifyNodeEnd();
    EXPECT_TRUE(mScripts.mTexts.empty());
    callbacks.SetNodeEnd(DlgScriptCallbacks::kAllNodeTypes, String("OnAllEnd"));
    instance->NotifyNodeEnd();
    EXPECT_EQ(mScripts.mTexts, std::vector<std::string>{"OnAllEnd(\"intro.dlog\", \"dlg_id: 4660\", 1, 1);"});
}

TEST_F(DlgScriptCallbacksTest, EvaluationRunsCallNothingEvenForAllTypes) {
    DlgScriptCallbacks& callbacks = DlgScriptCallbacks::Get();
    callbacks.SetNodeBegin(DlgNodeExchange::kType, String("OnEx"));
    callbacks.SetNodeBegin(DlgScriptCallbacks::kAllNodeTypes, String("OnAll"));
    callbacks.SetNodeEnd(DlgScriptCallbacks::kAllNodeTypes, String("OnAllEnd"));
    for (int mode : {DlgContext::eModeEvaluate, DlgContext::eModeEvaluateCounting}) {
        SCOPED_TRACE(mode);
        Ptr<ProbeNodeInstance> instance = Instance(mode);
        instance->NotifyNodeBegin();
        instance->Update();
        instance->NotifyNodeEnd();
        EXPECT_TRUE(mScripts.mTexts.empty());
    }
    // Nor does a run whose node is gone.
    Ptr<ProbeNodeInstance> orphan(new ProbeNodeInstance(Instance(DlgContext::eModeRun), Handle<Dlg>(), nullptr));
    orphan->NotifyNodeBegin();
    orphan->NotifyNodeEnd();
    EXPECT_TRUE(mScripts.mTexts.empty());
}

TEST_F(DlgScriptCallbacksTest, SettingAFunctionTwiceKeepsTheSecondAndClearAllEmptiesEverything) {
    DlgScriptCallbacks& callbacks = DlgScriptCallbacks::Get();
    callbacks.SetNodeBegin(DlgNodeExchange::kType, String("First"));
    callbacks.SetNodeBegin(DlgNodeExchange::kType, String("Second"));
    callbacks.CallNodeBegin(DlgNodeExchange::kType, Handle<Dlg>(), Id(0xFFFFFFFFFFFFFFFFull), 12, 3);
    EXPECT_EQ(mScripts.mTexts, std::vector<std::string>{"Second(\"\", \"dlg_id: 18446744073709551615\", 12, 3);"});

    callbacks.mDialogBegin.Add(new Function1<int>(+[](int) {}));
    callbacks.ClearAll();
    EXPECT_TRUE(callbacks.mDialogBegin.IsEmpty());
    EXPECT_TRUE(callbacks.mNodeBegin.empty());
    mScripts.mTexts.clear();
    callbacks.CallNodeBegin(DlgNodeExchange::kType, Handle<Dlg>(), Id(1), 1, 1);
    EXPECT_TRUE(mScripts.mTexts.empty());
}

TEST_F(DlgScriptCallbacksTest, DialogNamesAreQuotedSoTheyCannotEndTheString) {
    struct Case {
        const char* mName;
        const char* mQuoted;
    };
    const Case cases[] = {
        {"intro.dlog", "intro.dlog"},
        {"a b-c_d.dlog", "a b-c_d.dlog"},
        {"x\"); os.exit(\".dlog", "x\\\"); os.exit(\\\".dlog"},
        {"back\\slash.dlog", "back\\\\slash.dlog"},
        {"line\nbreak\r1.dlog", "line\\010break\\0131.dlog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const String text =
            DlgScriptCallbacks::MakeNodeCallbackText(String("F"), Handle<Dlg>(String(c.mName)), Id(7), 2, 5);
        EXPECT_EQ(std::string(text.c_str()), std::string("F(\"") + c.mQuoted + "\", \"dlg_id: 7\", 2, 5);");
    }
}

namespace {

class DlgScriptCallbacksLuaTest : public ScriptFixture {
protected:
    void SetUp() override { RegisterDlgDataTypes(); }
    void TearDown() override { DlgScriptCallbacks::Get().ClearAll(); }
};

} // namespace

TEST_F(DlgScriptCallbacksLuaTest, TheScriptFunctionReceivesTheNameIdInstanceAndCount) {
    Init();
    ASSERT_EQ(Run("function OnBegin(name, id, instance, count) got = name .. '|' .. id .. '|' .. instance .. '|' .. "
                  "count end"),
              "");
    DlgScriptCallbacks::Get().SetNodeBegin(DlgScriptCallbacks::kAllNodeTypes, String("OnBegin"));
    const std::string hostile = "x\"); injected = true; --\\\n.dlog";
    DlgScriptCallbacks::Get().CallNodeBegin(DlgNodeExchange::kType, Handle<Dlg>(String(hostile.c_str())), Id(99), 3, 2);
    EXPECT_EQ(Eval("got"), hostile + "|dlg_id: 99|3|2");
    EXPECT_EQ(Eval("injected"), "nil");
}

TEST_F(DlgScriptCallbacksLuaTest, VisibilityScriptsAnswerThroughTheScriptRuntime) {
    Init();
    DlgNodeText node;
    node.mVisCond.mScriptVisCond = String("x > 3");
    Ptr<DlgContext> context(new DlgContext());
    DlgVisibilityConditionsOwnerInstance owner(&node.mVisCond);
    ASSERT_EQ(Run("x = 5"), "");
    EXPECT_TRUE(owner.EvaluateVisibility(&node, context));
    ASSERT_EQ(Run("x = 1"), "");
    EXPECT_FALSE(owner.EvaluateVisibility(&node, context));
    // A text that does not compile answers "FAILED": visible, and the console says why.
    node.mVisCond.mScriptVisCond = String("return ((");
    EXPECT_TRUE(owner.EvaluateVisibility(&node, context));
    EXPECT_EQ(LinesOn("ScriptOutput"), std::vector<std::string>{"Command \"return ((\" failed to compile."});
}
