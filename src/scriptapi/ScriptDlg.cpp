// The Dialog 2.0 family: the switch, runs started, waited for, stopped, paused and resumed, the
// choices a run offers, the dialog and node callbacks and the exchange chore agent remap. The
// node queries are in ScriptDlgNodes.cpp. Without a dialog manager (Dialog 2.0 off at start-up)
// every function that needs one does nothing and answers its default.
#include "containers/Map.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgNodeCriteria.h"
#include "dlg/data/DlgSystem.h"
#include "dlg/runtime/DlgContext.h"
#include "dlg/runtime/DlgInstance.h"
#include "dlg/runtime/DlgManager.h"
#include "dlg/runtime/DlgNodeInstanceChoices.h"
#include "dlg/runtime/DlgNodeInstanceExchange.h"
#include "dlg/runtime/DlgScriptCallbacks.h"
#include "script/LUAFunction.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptDlgArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <cstdint>

// Inside the family's namespace: in a unity unit the other families' helpers stay apart.
namespace ScriptDlg {
namespace {

void PushBool(lua_State* L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
}

Ptr<DlgInstance> FindInstance(int id) {
    DlgManager* manager = GetDlgManager();
    return manager != nullptr ? manager->FindDlgInstance(id) : Ptr<DlgInstance>();
}

// Starts a run at the object the arguments name: the new run's id, or -1. found tells whether
// the object was there at all.
int StartRun(lua_State* L, bool& found) {
    DlgManager* manager = GetDlgManager();
    const Handle<Dlg> dlg = manager != nullptr ? ToDlg(L, 1) : Handle<Dlg>();
    const DlgObject object = ToDlgObject(L, 2, dlg);
    lua_settop(L, 0);
    found = object.Found();
    const Dlg* document = LoadDlg(dlg);
    if (!found || document == nullptr)
        return -1;
    Ptr<DlgContext> context(new DlgContext(dlg, DlgContext::eModeRun, manager, nullptr));
    if (object.mpNode != nullptr)
        return manager->RunDlg(context, object.mpNode->GetID(), false);
    return manager->RunDlgFromChild(context, object.StartNodeID(*document), object.ChildID(), false);
}

// The calling script thread sleeps until the run of that id ends; outside a thread nothing waits.
// A run that never started (-1) leaves the thread awake: it goes on in the next frame.
int WaitOnRun(lua_State* L, int id) {
    ScriptObject* thread = ScriptManager::GetCurrentThread();
    if (thread == nullptr || !ScriptManager::CanYield(L))
        return 0;
    if (id != -1 && FindInstance(id))
        ScriptManager::WaitForDialog(thread, -1, id);
    return ScriptManager::Yield(L);
}

// The choices the run offers, those with a player-input condition, with their input ids.
struct OfferedChoice {
    Ptr<DlgChoiceInstance> mpChoice;
    int mInputID = -1;
};
std::vector<OfferedChoice> CollectOffers(const Ptr<DlgInstance>& instance) {
    std::vector<OfferedChoice> offers;
    if (!instance)
        return offers;
    DlgChoiceArray choices;
    DlgNodeInstanceChoices::GetActiveChoices(instance.Get(), choices);
    for (int i = 0; i < choices.GetSize(); ++i) {
        int input = -1;
        if (choices[i] && choices[i]->FindInputID(&input))
            offers.push_back({choices[i], input});
    }
    return offers;
}
Ptr<DlgChoiceInstance> FindOffer(const Ptr<DlgInstance>& instance, int inputID) {
    for (const OfferedChoice& offer : CollectOffers(instance)) {
        if (offer.mInputID == inputID)
            return offer.mpChoice;
    }
    return nullptr;
}

int DlgSetTrace(lua_State* L) {
    return lua_gettop(L);
}

int DlgEnable20System(lua_State* L) {
    SetDlg20SystemEnabled(true);
    return lua_gettop(L);
}

int DlgIs20SystemEnabled(lua_State* L) {
    PushBool(L, IsDlg20SystemEnabled());
    return lua_gettop(L);
}

int DlgSetScriptNodeBlockingDefault(lua_State* L) {
    const bool blocking = ScriptArgs(L).Bool(1);
    lua_settop(L, 0);
    SetScriptNodeBlockingDefault(blocking);
    return 0;
}

// Reads nothing, so the caller's arguments come back.
int DlgSetBehaviorAllowEndlessLangAliasChain(lua_State* L) {
    if (DlgManager* manager = GetDlgManager())
        manager->mBehaviorFlags.Set(DlgManager::eAllowEndlessLangAliasChain);
    return lua_gettop(L);
}

int DlgRun(lua_State* L) {
    bool found = false;
    const int id = StartRun(L, found);
    lua_pushinteger(L, id);
    return 1;
}

int DlgRunAndWait(lua_State* L) {
    bool found = false;
    const int id = StartRun(L, found);
    if (!found)
        return 0;
    return WaitOnRun(L, id);
}

int DlgWait(lua_State* L) {
    const int id = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    if (!FindInstance(id))
        return 0;
    return WaitOnRun(L, id);
}

int DlgIsRunning(lua_State* L) {
    const int id = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    PushBool(L, static_cast<bool>(FindInstance(id)));
    return 1;
}

// The id and whether to wake its waiters: the flag only from exactly two arguments.
void ReadStop(lua_State* L, int& id, bool& wake) {
    const ScriptArgs args(L);
    id = args.Int(1);
    wake = args.Count() == 2 ? args.Bool(2) : true;
    lua_settop(L, 0);
}

int DlgStop(lua_State* L) {
    int id = -1;
    bool wake = true;
    ReadStop(L, id, wake);
    if (DlgManager* manager = GetDlgManager())
        manager->StopDlg(id, true, wake);
    return 0;
}

int DlgStopAfterNodeCompletes(lua_State* L) {
    int id = -1;
    bool wake = true;
    ReadStop(L, id, wake);
    // The run then ends as a finished one does, and its waiters wake with it.
    if (DlgManager* manager = GetDlgManager())
        manager->StopDlgAfterNodeCompletes(id);
    return 0;
}

// The manager's call on the run of the id in argument 1; no results.
int CallOnRun(lua_State* L, void (DlgExecutor::*call)(int)) {
    const int id = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    if (DlgManager* manager = GetDlgManager())
        (manager->*call)(id);
    return 0;
}

int DlgPause(lua_State* L) {
    return CallOnRun(L, &DlgExecutor::PauseDlg);
}

int DlgResume(lua_State* L) {
    return CallOnRun(L, &DlgExecutor::ResumeDlg);
}

int DlgGetCurPlaybackController(lua_State* L) {
    const int id = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    const Ptr<DlgInstance> instance = FindInstance(id);
    // Chore and exchange nodes both play through the chore player.
    auto* player = instance ? dynamic_cast<DlgNodeInstanceChorePlayer*>(instance->GetCurrentNodeInstance()) : nullptr;
    ScriptApi::PushController(L, player != nullptr ? player->GetController().Get() : nullptr);
    return 1;
}

void PushChoiceEntry(lua_State* L, const OfferedChoice& offer) {
    DlgChoiceInstance& choice = *offer.mpChoice;
    lua_createtable(L, 0, 4);
    lua_pushinteger(L, offer.mInputID);
    lua_setfield(L, -2, "Choice ID");
    PushObjID(L, choice.mChoiceID);
    lua_setfield(L, -2, "Choice Object ID");
    String line = choice.GetFirstLineText();
    CleanDisplayText(line);
    lua_pushlstring(L, line.c_str(), line.size());
    lua_setfield(L, -2, "First Line");
    PushDlg(L, choice.GetDlg());
    lua_setfield(L, -2, "Dlog");
    for (const char* field : {"Choice Display Text", "Choice Icon"}) {
        PropertySet::KeyInfo* key = choice.mPresentationProps.GetKeyInfo(Symbol(field), false, false);
        if (key == nullptr)
            continue;
        ScriptManager::PushValue(L, key->GetValuePtr(), key->GetValueType());
        lua_setfield(L, -2, field);
    }
}

int DlgGetChoices(lua_State* L) {
    const int id = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    const std::vector<OfferedChoice> offers = CollectOffers(FindInstance(id));
    lua_createtable(L, static_cast<int>(offers.size()), 0);
    for (std::size_t i = 0; i < offers.size(); ++i) {
        PushChoiceEntry(L, offers[i]);
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    return 1;
}

int DlgSelectChoice(lua_State* L) {
    const ScriptArgs args(L);
    const int id = args.Int(1);
    const int choiceID = args.Int(2);
    lua_settop(L, 0);
    if (GetDlgManager() == nullptr)
        return 0;
    if (FindOffer(FindInstance(id), choiceID)) {
        DlgConditionInstanceInput::SetInputState(choiceID, true);
        return 0;
    }
    ConsoleLog(ConsoleLevel::kMessage, nullptr,
               "Warning, DlgSelectChoice( instance id: %d, choice id: %d ) called, and instance and/or choice not "
               "found\n",
               id, choiceID);
    return 0;
}

int DlgChoiceLeadsToUnplayedNode(lua_State* L) {
    const ScriptArgs args(L);
    const int type = ToNodeType(L, 1);
    const int id = args.Int(2);
    const int choiceID = args.Int(3);
    const int depth = ToRoundedInt(L, 4);
    lua_settop(L, 0);
    DlgManager* manager = GetDlgManager();
    const Ptr<DlgChoiceInstance> choice = FindOffer(FindInstance(id), choiceID);
    if (!choice && manager != nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Warning, DlgChoiceLeadsToNewNode called, and instance and/or choice not found\n");
        PushBool(L, false);
        return 1;
    }
    bool leads = false;
    const Handle<Dlg> dlg = choice ? choice->GetDlg() : Handle<Dlg>();
    if (choice && type != kDlgNodeTypeNone && LoadDlg(dlg) != nullptr && !choice->mChoicesNodeID.IsNull() &&
        !choice->mChoiceID.IsNull() && depth >= 0) {
        Ptr<DlgContext> context(new DlgContext(dlg, DlgContext::eModeEvaluate, nullptr, nullptr));
        DlgNodeCriteria criteria;
        SetCriteriaType(criteria, type);
        leads = manager->LeadsToUnplayedNode(context, dlg, criteria, choice->mChoicesNodeID, choice->mChoiceID, depth,
                                             true);
    }
    PushBool(L, leads);
    return 1;
}

// Appends a callback of the global of that name (any value but text reads as "").
void AddCallback(lua_State* L, Callbacks DlgScriptCallbacks::*list) {
    const String name = ScriptArgs(L).Text(1);
    lua_settop(L, 0);
    if (GetDlgManager() == nullptr)
        return;
    (DlgScriptCallbacks::Get().*list).Add(new LUAFunction(name));
}

int DlgAddCallbackChoicesAvailable(lua_State* L) {
    AddCallback(L, &DlgScriptCallbacks::mChoicesAvailable);
    return 0;
}

int DlgAddCallbackChoicesChanged(lua_State* L) {
    AddCallback(L, &DlgScriptCallbacks::mChoicesChanged);
    return 0;
}

int DlgAddCallbackDialogBegin(lua_State* L) {
    AddCallback(L, &DlgScriptCallbacks::mDialogBegin);
    return 0;
}

int DlgAddCallbackDialogEnd(lua_State* L) {
    AddCallback(L, &DlgScriptCallbacks::mDialogEnd);
    return 0;
}

void SetNodeCallback(lua_State* L, void (DlgScriptCallbacks::*set)(int, const String&)) {
    const ScriptArgs args(L);
    const int type = DlgCallbackNodeTypeFromName(args.Text(2));
    const String name = args.Text(1);
    lua_settop(L, 0);
    if (type != kDlgNodeTypeNone && GetDlgManager() != nullptr)
        (DlgScriptCallbacks::Get().*set)(type, name);
}

int DlgSetCallbackNodeBegin(lua_State* L) {
    SetNodeCallback(L, &DlgScriptCallbacks::SetNodeBegin);
    return 0;
}

int DlgSetCallbackNodeEnd(lua_State* L) {
    SetNodeCallback(L, &DlgScriptCallbacks::SetNodeEnd);
    return 0;
}

// Pairs of texts from argument 1; an odd count (or none) reads no pair and empties the remap.
int DlgSetExchangeChoreAgentRemap(lua_State* L) {
    const ScriptArgs args(L);
    Map<String, String> remap;
    if (args.Count() % 2 == 0) {
        for (int i = 1; i < args.Count(); i += 2)
            remap[args.Text(i)] = args.Text(i + 1);
    }
    lua_settop(L, 0);
    if (GetDlgManager() != nullptr)
        SetExchangeChoreAgentRemap(remap);
    return 0;
}

// Reads nothing, so the caller's arguments come back.
int DlgClearExchangeChoreAgentRemap(lua_State* L) {
    if (GetDlgManager() != nullptr)
        ClearExchangeChoreAgentRemap();
    return lua_gettop(L);
}

} // namespace
} // namespace ScriptDlg

void RegisterDlgFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"DlgSetTrace", &ScriptDlg::DlgSetTrace},
        {"DlgEnable20System", &ScriptDlg::DlgEnable20System},
        {"DlgIs20SystemEnabled", &ScriptDlg::DlgIs20SystemEnabled},
        {"DlgSetScriptNodeBlockingDefault", &ScriptDlg::DlgSetScriptNodeBlockingDefault},
        {"DlgSetBehaviorAllowEndlessLangAliasChain", &ScriptDlg::DlgSetBehaviorAllowEndlessLangAliasChain},
        {"DlgRun", &ScriptDlg::DlgRun},
        {"DlgRunAndWait", &ScriptDlg::DlgRunAndWait},
        {"DlgWait", &ScriptDlg::DlgWait},
        {"DlgIsRunning", &ScriptDlg::DlgIsRunning},
        {"DlgStop", &ScriptDlg::DlgStop},
        {"DlgStopAfterNodeCompletes", &ScriptDlg::DlgStopAfterNodeCompletes},
        {"DlgPause", &ScriptDlg::DlgPause},
        {"DlgResume", &ScriptDlg::DlgResume},
        {"DlgGetCurPlaybackController", &ScriptDlg::DlgGetCurPlaybackController},
        {"DlgGetChoices", &ScriptDlg::DlgGetChoices},
        {"DlgSelectChoice", &ScriptDlg::DlgSelectChoice},
        {"DlgChoiceLeadsToUnplayedNode", &ScriptDlg::DlgChoiceLeadsToUnplayedNode},
        {"DlgAddCallbackChoicesAvailable", &ScriptDlg::DlgAddCallbackChoicesAvailable},
        {"DlgAddCallbackChoicesChanged", &ScriptDlg::DlgAddCallbackChoicesChanged},
        {"DlgAddCallbackDialogBegin", &ScriptDlg::DlgAddCallbackDialogBegin},
        {"DlgAddCallbackDialogEnd", &ScriptDlg::DlgAddCallbackDialogEnd},
        {"DlgSetCallbackNodeBegin", &ScriptDlg::DlgSetCallbackNodeBegin},
        {"DlgSetCallbackNodeEnd", &ScriptDlg::DlgSetCallbackNodeEnd},
        {"DlgSetExchangeChoreAgentRemap", &ScriptDlg::DlgSetExchangeChoreAgentRemap},
        {"DlgClearExchangeChoreAgentRemap", &ScriptDlg::DlgClearExchangeChoreAgentRemap},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eDlg, kFunctions);
    RegisterDlgNodeFunctions();
}
