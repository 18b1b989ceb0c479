// The dialog family's text interface: the classic dialog's script callbacks, its test function
// and the timed-text mode.
#include "language/DialogUI.h"
#include "language/TimedText.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <string>

namespace {

// The function name of argument 1: nil or none empties the list; a value without text is
// refused with one line and changes nothing.
bool ReadFunctionName(lua_State* L, const char* function, String& name) {
    const ScriptArgs args(L);
    if (!args.IsNil(1) && !args.IsText(1)) {
        lua_settop(L, 0);
        const std::string text = ": " + std::string(function) + ": the callback must be a function name\n";
        ScriptLocatedError(L, text.c_str());
        return false;
    }
    name = args.IsNil(1) ? String() : args.Text(1);
    lua_settop(L, 0);
    return true;
}

template <DialogUI::CallbackList kList> int SetCallback(lua_State* L, const char* function) {
    String name;
    if (ReadFunctionName(L, function, name))
        DialogUI::Get().SetCallback(kList, name);
    return 0;
}

int DialogUISetNewChoiceCallback(lua_State* L) {
    return SetCallback<DialogUI::eNewChoice>(L, "DialogUISetNewChoiceCallback");
}
int DialogUISetDlgBeginCallback(lua_State* L) {
    return SetCallback<DialogUI::eDlgBegin>(L, "DialogUISetDlgBeginCallback");
}
int DialogUISetDlgEndCallback(lua_State* L) {
    return SetCallback<DialogUI::eDlgEnd>(L, "DialogUISetDlgEndCallback");
}
int DialogUISetBranchBeginCallback(lua_State* L) {
    return SetCallback<DialogUI::eBranchBegin>(L, "DialogUISetBranchBeginCallback");
}
int DialogUISetBranchEndCallback(lua_State* L) {
    return SetCallback<DialogUI::eBranchEnd>(L, "DialogUISetBranchEndCallback");
}
int DialogUISetItemBeginCallback(lua_State* L) {
    return SetCallback<DialogUI::eItemBegin>(L, "DialogUISetItemBeginCallback");
}
int DialogUISetItemEndCallback(lua_State* L) {
    return SetCallback<DialogUI::eItemEnd>(L, "DialogUISetItemEndCallback");
}
int DialogUISetExchangeBeginCallback(lua_State* L) {
    return SetCallback<DialogUI::eExchangeBegin>(L, "DialogUISetExchangeBeginCallback");
}
int DialogUISetExchangeEndCallback(lua_State* L) {
    return SetCallback<DialogUI::eExchangeEnd>(L, "DialogUISetExchangeEndCallback");
}

// A missing global is reported by the script manager and clears the test function.
int DialogUISetDlgTestCallback(lua_State* L) {
    String name;
    if (ReadFunctionName(L, "DialogUISetDlgTestCallback", name))
        DialogUI::Get().SetDlgTestFunction(name);
    return 0;
}

int TimedTextUseCreateChores(lua_State* L) {
    lua_settop(L, 0);
    TimedText::UseCreateChores();
    return 0;
}

} // namespace

void RegisterDialogUIFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"DialogUISetNewChoiceCallback", &DialogUISetNewChoiceCallback},
        {"DialogUISetDlgBeginCallback", &DialogUISetDlgBeginCallback},
        {"DialogUISetDlgEndCallback", &DialogUISetDlgEndCallback},
        {"DialogUISetBranchBeginCallback", &DialogUISetBranchBeginCallback},
        {"DialogUISetBranchEndCallback", &DialogUISetBranchEndCallback},
        {"DialogUISetItemBeginCallback", &DialogUISetItemBeginCallback},
        {"DialogUISetItemEndCallback", &DialogUISetItemEndCallback},
        {"DialogUISetExchangeBeginCallback", &DialogUISetExchangeBeginCallback},
        {"DialogUISetExchangeEndCallback", &DialogUISetExchangeEndCallback},
        {"DialogUISetDlgTestCallback", &DialogUISetDlgTestCallback},
        {"TimedTextUseCreateChores", &TimedTextUseCreateChores},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eDialog, kFunctions);
}
