// The dialog text interface's script functions: each setter fills its own callback list, a
// second call replaces the first, the test function and the timed-text mode.
#include "ScriptFunctionFixture.h"
#include "language/DialogUI.h"
#include "language/TimedText.h"

#include <string>
#include <vector>

namespace {

class ScriptDialogUITest : public ScriptFunctionFixture {
protected:
    ScriptDialogUITest() {
        Returns(R"(
            heard = ""
            function Note(name) return function(id) heard = heard .. name .. ":" .. tostring(id) .. ";" end end
            first, second, tested = Note("first"), Note("second"), Note("tested"))");
        mpConsole->Clear();
    }
    ~ScriptDialogUITest() override {
        DialogUI& ui = DialogUI::Get();
        for (int list = 0; list < DialogUI::eCallbackListCount; ++list)
            ui.SetCallback(static_cast<DialogUI::CallbackList>(list), String());
        ui.SetDlgTestFunction(String());
        TimedText::ResetMode();
    }

    static std::string Heard() {
        const std::vector<std::string> values = Returns("return heard");
        return values.empty() ? std::string() : values[0];
    }
};

TEST_F(ScriptDialogUITest, EachSetterFillsItsOwnListWhichFiresWithTheInstanceId) {
    const struct {
        const char* mpSetter;
        DialogUI::CallbackList mList;
    } kSetters[] = {
        {"DialogUISetNewChoiceCallback", DialogUI::eNewChoice},
        {"DialogUISetDlgBeginCallback", DialogUI::eDlgBegin},
        {"DialogUISetDlgEndCallback", DialogUI::eDlgEnd},
        {"DialogUISetBranchBeginCallback", DialogUI::eBranchBegin},
        {"DialogUISetBranchEndCallback", DialogUI::eBranchEnd},
        {"DialogUISetItemBeginCallback", DialogUI::eItemBegin},
        {"DialogUISetItemEndCallback", DialogUI::eItemEnd},
        {"DialogUISetExchangeBeginCallback", DialogUI::eExchangeBegin},
        {"DialogUISetExchangeEndCallback", DialogUI::eExchangeEnd},
    };
    DialogUI& ui = DialogUI::Get();
    for (const auto& setter : kSetters) {
        SCOPED_TRACE(setter.mpSetter);
        Returns("heard = ''");
        Returns(std::string(setter.mpSetter) + "('first')");
        for (int list = 0; list < DialogUI::eCallbackListCount; ++list)
            EXPECT_EQ(ui.GetCallbacks(static_cast<DialogUI::CallbackList>(list)).GetCount(),
                      list == setter.mList ? 1 : 0);
        for (int list = 0; list < DialogUI::eCallbackListCount; ++list)
            ui.Fire(static_cast<DialogUI::CallbackList>(list), 40 + list);
        EXPECT_EQ(Heard(), "\"first:" + std::to_string(40 + setter.mList) + ";\"");
        Returns(std::string(setter.mpSetter) + "(nil)");
        EXPECT_TRUE(ui.GetCallbacks(setter.mList).IsEmpty());
    }
    EXPECT_TRUE(mpConsole->Lines().empty());
}

TEST_F(ScriptDialogUITest, SettingACallbackTwiceLeavesOnlyTheSecond) {
    Returns("DialogUISetDlgBeginCallback('first') DialogUISetDlgBeginCallback('second')");
    EXPECT_EQ(DialogUI::Get().GetCallbacks(DialogUI::eDlgBegin).GetCount(), 1);
    DialogUI::Get().OnDlgBegin(3);
    EXPECT_EQ(Heard(), "\"second:3;\"");
}

TEST_F(ScriptDialogUITest, ASetterGivenNoNameRefusesAndKeepsItsList) {
    Returns("DialogUISetItemEndCallback('first')");
    ExpectCases({
        {"DialogUISetItemEndCallback({})",
         {},
         {Error("test:1: DialogUISetItemEndCallback: the callback must be a function name")}},
        {"DialogUISetDlgTestCallback(true)",
         {},
         {Error("test:1: DialogUISetDlgTestCallback: the callback must be a function name")}},
    });
    DialogUI::Get().OnItemEnd(9);
    EXPECT_EQ(Heard(), "\"first:9;\"");
}

TEST_F(ScriptDialogUITest, TheTestFunctionGetsTheValueAsTextAndAMissingOneIsReported) {
    DialogUI& ui = DialogUI::Get();
    EXPECT_FALSE(DialogUI::CallTestFunction(ui.GetDlgTestFunction(), 5));
    Returns("DialogUISetDlgTestCallback('tested')");
    ASSERT_NE(ui.GetDlgTestFunction(), 0);
    EXPECT_TRUE(DialogUI::CallTestFunction(ui.GetDlgTestFunction(), -12));
    EXPECT_EQ(Heard(), "\"tested:-12;\"");
    ExpectCases(
        {{"DialogUISetDlgTestCallback('NoSuchTest')", {}, {Output("Lua Function NoSuchTest can not be found!")}}});
    EXPECT_EQ(ui.GetDlgTestFunction(), 0);
    EXPECT_FALSE(DialogUI::CallTestFunction(ui.GetDlgTestFunction(), 1));
}

TEST_F(ScriptDialogUITest, TimedTextUseCreateChoresSwitchesToChoreMode) {
    EXPECT_FALSE(TimedText::IsChoreMode());
    ExpectCases({{"TimedTextUseCreateChores() TimedTextUseCreateChores()", {}, {}}});
    EXPECT_TRUE(TimedText::IsChoreMode());
}

} // namespace
