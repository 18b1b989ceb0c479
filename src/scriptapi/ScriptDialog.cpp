// The classic dialog family: runs started, continued, waited for and stopped, what the current
// run plays, the dialog manager's switches, the choices of a run, direct reads and edits of
// dialog resources and the exchange-repeated callback. The messages that can appear are the
// dialog manager's own.
#include "chore/Chore.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogBranchInstance.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogDialogInstance.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogItemInstance.h"
#include "dialog/DialogManager.h"
#include "dialog/DialogManagerState.h"
#include "dialog/DialogText.h"
#include "language/DialogUI.h"
#include "language/LineText.h"
#include "language/TimedText.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"
#include "scriptapi/ScriptLanguageText.h"
#include "services/Note.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

DialogInstance* InstanceOf(int id) {
    return DialogManager::GetDialogInstance(id);
}

// Argument index as an instance id; nil (or nothing) stands for the current instance.
DialogInstance* InstanceOrCurrent(const ScriptArgs& args, int index) {
    if (args.IsNil(index))
        return DialogManager::GetCurrentDialogInstance();
    return InstanceOf(args.Int(index));
}

void PushBool(lua_State* L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
}

void PushText(lua_State* L, const String& text) {
    lua_pushlstring(L, text.c_str(), text.size());
}

// The calling script thread sleeps until the run of that id ends; outside a thread nothing waits.
int WaitOn(lua_State* L, int id) {
    ScriptObject* thread = ScriptManager::GetCurrentThread();
    if (thread == nullptr || !ScriptManager::CanYield(L))
        return 0;
    if (id != -1 && DialogManager::GetDialogInstance(id) != nullptr)
        ScriptManager::WaitForDialog(thread, id, -1);
    return ScriptManager::Yield(L);
}

int QueueRun(lua_State* L) {
    const ScriptArgs args(L);
    const Handle<DialogResource> resource = ScriptApi::ToResource<DialogResource>(L, 1);
    const String name = args.Text(2);
    const String branch = args.Count() > 2 ? args.Text(3) : String();
    lua_settop(L, 0);
    return DialogManager::RunDialog(resource, name, branch);
}

int DialogRun(lua_State* L) {
    lua_pushinteger(L, QueueRun(L));
    return 1;
}

int DialogRunAndWait(lua_State* L) {
    return WaitOn(L, QueueRun(L));
}

// The id when the run was queued, else -1.
int QueueContinue(lua_State* L) {
    const ScriptArgs args(L);
    const int id = args.Int(1);
    const String name = args.Text(2);
    const String branch = args.Count() > 2 ? args.Text(3) : String();
    lua_settop(L, 0);
    return DialogManager::ContinueDialog(id, name, branch) ? id : -1;
}

int DialogContinue(lua_State* L) {
    PushBool(L, QueueContinue(L) != -1);
    return 1;
}

int DialogContinueAndWait(lua_State* L) {
    const int id = QueueContinue(L);
    if (id == -1)
        return 0;
    return WaitOn(L, id);
}

int DialogWait(lua_State* L) {
    const int id = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    if (InstanceOf(id) == nullptr)
        return 0;
    return WaitOn(L, id);
}

int DialogStop(lua_State* L) {
    const int id = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    PushBool(L, DialogManager::StopDialog(id));
    return 1;
}

int DialogStopAll(lua_State* L) {
    lua_settop(L, 0);
    DialogManager::StopAll();
    return 0;
}

int DialogIsRunning(lua_State* L) {
    const ScriptArgs args(L);
    const bool running = args.Count() > 0 ? InstanceOf(args.Int(1)) != nullptr : DialogManager::IsAnyDialogRunning();
    lua_settop(L, 0);
    PushBool(L, running);
    return 1;
}

int DialogGetCurrentID(lua_State* L) {
    lua_settop(L, 0);
    const int id = DialogManager::GetCurrentDialogID();
    if (id == -1)
        lua_pushnil(L);
    else
        lua_pushinteger(L, id);
    return 1;
}

int DialogLineIsRunning(lua_State* L) {
    lua_settop(L, 0);
    bool running = false;
    if (const DialogInstance* current = DialogManager::GetCurrentDialogInstance())
        running = current->GetCurrentItemInstance() != nullptr || DialogManager::CountSoloItemInstances() > 0;
    else
        running = DialogManager::IsAnyDialogRunning();
    PushBool(L, running);
    return 1;
}

int DialogIsSoloItemRunning(lua_State* L) {
    const int id = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    const DialogInstance* instance = InstanceOf(id);
    PushBool(L, instance != nullptr &&
                    (instance->GetSoloItemInstance() != nullptr || DialogManager::IsSoloItemPending(id)));
    return 1;
}

int DialogAdvanceCurrentLine(lua_State* L) {
    const ScriptArgs args(L);
    const int id = args.Count() > 0 ? args.Int(1) : -1;
    lua_settop(L, 0);
    if (id != -1)
        DialogManager::AdvanceCurrentLine(id);
    else
        DialogManager::AdvanceAllCurrentLines();
    return 0;
}

int DialogSetBranch(lua_State* L) {
    const ScriptArgs args(L);
    DialogInstance* instance = InstanceOrCurrent(args, 1);
    const String dialog = args.Text(2);
    const String branch = args.Text(3);
    lua_settop(L, 0);
    if (instance != nullptr)
        instance->SetActiveBranch(dialog, branch);
    return 0;
}

int DialogJumpToBranch(lua_State* L) {
    const ScriptArgs args(L);
    DialogInstance* instance = InstanceOrCurrent(args, 1);
    const String branch = args.Text(2);
    lua_settop(L, 0);
    DialogBranchInstance* current = instance != nullptr ? instance->GetCurrentBranchInstance() : nullptr;
    const bool jumps = current != nullptr && !branch.empty();
    if (jumps)
        current->SetPendingJump(branch);
    PushBool(L, jumps);
    return 1;
}

int DialogGetInstanceActiveDlgName(lua_State* L) {
    const DialogInstance* instance = InstanceOf(ScriptArgs(L).Int(1));
    lua_settop(L, 0);
    PushText(L, instance != nullptr ? instance->GetActiveDialogName() : String());
    return 1;
}

PlaybackController* ItemController(const DialogInstance* instance) {
    const DialogItemInstance* item = instance != nullptr ? instance->GetCurrentItemInstance() : nullptr;
    return item != nullptr ? item->GetController() : nullptr;
}

int DialogGetCurPlaybackController(lua_State* L) {
    const ScriptArgs args(L);
    int id = args.Count() == 1 ? args.Int(1) : -1;
    lua_settop(L, 0);
    if (id == -1)
        id = DialogManager::GetCurrentDialogID();
    PlaybackController* controller = ItemController(InstanceOf(id));
    if (controller == nullptr) {
        if (const TimedText* text = DialogUI::Get().FindTimedText(id))
            controller = text->GetLineController();
    }
    ScriptApi::PushController(L, controller);
    return 1;
}

int DialogGetPlaybackController(lua_State* L) {
    const int id = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    const DialogInstance* instance = InstanceOf(id);
    if (instance == nullptr)
        instance = DialogManager::GetCurrentDialogInstance();
    ScriptApi::PushController(L, ItemController(instance));
    return 1;
}

// Pairs from argument 1 when the count is even; anything else empties the table.
int DialogSetChoreAgentRemap(lua_State* L) {
    const ScriptArgs args(L);
    Map<String, String> remap;
    const int count = args.Count();
    if (count > 0 && count % 2 == 0) {
        for (int k = 1; k < count; k += 2)
            remap[args.Text(k)] = args.Text(k + 1);
    }
    lua_settop(L, 0);
    DialogManagerState::Get().SetChoreAgentRemap(&remap);
    return 0;
}

// The arguments come back as they were given.
int DialogClearRuntimeState(lua_State* L) {
    DialogManagerState::Get().ClearRuntimeState();
    return lua_gettop(L);
}

int DialogSanityCheck(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

template <std::uint32_t kBit> int SetBehaviorFlag(lua_State* L) {
    DialogManagerState::Get().SetBehaviorFlags(kBit);
    return lua_gettop(L);
}

// Choices -----------------------------------------------------------------------------------------

// The instance of argument 1 and the 0-based index of the 1-based choice number of argument
// 2; null when the instance is missing or the number names no choice.
DialogInstance* ReadChoice(lua_State* L, int& index) {
    const ScriptArgs args(L);
    DialogInstance* instance = InstanceOf(args.Int(1));
    const int number = args.Int(2);
    lua_settop(L, 0);
    if (instance == nullptr || number < 1 || number > instance->GetNumChoices())
        return nullptr;
    index = number - 1;
    return instance;
}

int DialogSelectChoice(lua_State* L) {
    int index = 0;
    DialogInstance* instance = ReadChoice(L, index);
    PushBool(L, instance != nullptr && instance->SelectChoice(index));
    return 1;
}

int DialogGetNumChoices(lua_State* L) {
    const DialogInstance* instance = InstanceOf(ScriptArgs(L).Int(1));
    lua_settop(L, 0);
    lua_pushinteger(L, instance != nullptr ? instance->GetNumChoices() : -1);
    return 1;
}

int DialogGetChoiceName(lua_State* L) {
    int index = 0;
    const DialogInstance* instance = ReadChoice(L, index);
    PushText(L, instance != nullptr ? instance->GetChoiceName(index) : String());
    return 1;
}

int DialogGetChoiceUserdata(lua_State* L) {
    int index = 0;
    const DialogInstance* instance = ReadChoice(L, index);
    if (instance == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    ScriptManager::PushValue<Symbol>(L, instance->GetChoiceUserdata(index));
    return 1;
}

// Display texts lose their bracketed and braced spans unless the preferences keep them.
String Cleaned(String text) {
    if (ScriptLanguageText::StripDirectorsComments())
        StripBracketedText(text);
    return text;
}

int DialogGetChoiceDispText(lua_State* L) {
    int index = 0;
    DialogInstance* instance = ReadChoice(L, index);
    PushText(L, instance != nullptr ? Cleaned(instance->GetChoiceDispText(index)) : String());
    return 1;
}

int DialogGetChoiceFirstLine(lua_State* L) {
    int index = 0;
    DialogInstance* instance = ReadChoice(L, index);
    PushText(L, instance != nullptr ? Cleaned(instance->GetChoiceFirstLine(index)) : String());
    return 1;
}

// The handle's engine object when its object loads, else nil.
int PushLoaded(lua_State* L, const HandleBase& handle, ScriptObject::Kind kind) {
    if (handle.IsEmpty() || handle.GetObject() == nullptr || ScriptObject::PushForHandle(L, handle, kind) == 0)
        lua_pushnil(L);
    return 1;
}

int DialogGetChoiceTexture(lua_State* L) {
    int index = 0;
    DialogInstance* instance = ReadChoice(L, index);
    return PushLoaded(L, instance != nullptr ? instance->GetChoiceTexture(index) : Handle<Z4Texture>(),
                      ScriptObject::TextureHandle);
}

int DialogIsSoloItemCutscene(lua_State* L) {
    const int id = ScriptArgs(L).Int(1);
    lua_settop(L, 0);
    Ptr<DialogItem> item;
    if (DialogManager::IsSoloItemPending(id)) {
        item = DialogManager::GetPendingSoloItem(id);
    } else if (const DialogInstance* instance = InstanceOf(id)) {
        if (const DialogItemInstance* solo = instance->GetSoloItemInstance())
            item = Ptr<DialogItem>(solo->GetElement());
    }
    PushBool(L, item != nullptr && item->mbCutscene);
    return 1;
}

// The current item of the instance of argument 1, with its element; null when any is missing.
const DialogItemInstance* CurrentItem(lua_State* L) {
    const DialogInstance* instance = InstanceOf(ScriptArgs(L).Int(1));
    lua_settop(L, 0);
    const DialogItemInstance* item = instance != nullptr ? instance->GetCurrentItemInstance() : nullptr;
    return item != nullptr && item->GetElement() != nullptr ? item : nullptr;
}

int DialogItemExitsDialog(lua_State* L) {
    const DialogItemInstance* item = CurrentItem(L);
    if (item == nullptr)
        lua_pushnil(L);
    else
        PushBool(L, item->GetElement()->mExitTrigger == DialogDialogInstance::kExitCodeEndDialog);
    return 1;
}

// Asks the item's trigger, not the exchange's, and only while an exchange is current.
int DialogExchangeExitsDialog(lua_State* L) {
    const DialogItemInstance* item = CurrentItem(L);
    if (item == nullptr || !item->IsExchangeStarted())
        lua_pushnil(L);
    else
        PushBool(L, item->GetElement()->mExitTrigger == DialogDialogInstance::kExitCodeEndDialog);
    return 1;
}

int DialogGetSoloItemChore(lua_State* L) {
    const DialogInstance* instance = InstanceOf(ScriptArgs(L).Int(1));
    lua_settop(L, 0);
    DialogItemInstance* solo = instance != nullptr ? instance->GetSoloItemInstance() : nullptr;
    DialogItem* item = solo != nullptr ? solo->GetElement() : nullptr;
    Ptr<DialogExchange> exchange = item != nullptr ? item->GetExchangeAt(solo->GetCurrentExchangeIndex()) : nullptr;
    return PushLoaded(L, exchange != nullptr ? exchange->mhChore : Handle<Chore>(), ScriptObject::ChoreHandle);
}

// Resource queries ------------------------------------------------------------------------------

// The loaded resource of argument 1, or null.
DialogResource* ResourceArg(lua_State* L, Handle<DialogResource>& handle) {
    handle = ScriptApi::ToResource<DialogResource>(L, 1);
    return handle.IsEmpty() ? nullptr : handle.GetObject();
}

// A script number as an element id: the low 32 bits of its truncated value.
int ElementID(lua_State* L, int index) {
    const double value = std::trunc(lua_tonumber(L, index));
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return 0;
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(value)));
}

int DialogExists(lua_State* L) {
    const ScriptArgs args(L);
    Handle<DialogResource> handle;
    const DialogResource* resource = ResourceArg(L, handle);
    const String name = args.Text(2);
    const bool playableOnly = args.Count() >= 3 && args.Bool(3);
    lua_settop(L, 0);
    PushBool(L, resource != nullptr && (resource->FindDialogByName(name) != nullptr ||
                                        resource->FindSoloItemByName(name, playableOnly) != nullptr));
    return 1;
}

// The solo item named by argument 2 of the resource of argument 1; null when either is missing.
Ptr<DialogItem> SoloItemArg(lua_State* L, bool playableOnly) {
    Handle<DialogResource> handle;
    const DialogResource* resource = ResourceArg(L, handle);
    const String name = ScriptArgs(L).Text(2);
    lua_settop(L, 0);
    return resource != nullptr ? resource->FindSoloItemByName(name, playableOnly) : nullptr;
}

int DialogGetSoloItemUserdata(lua_State* L) {
    const Ptr<DialogItem> item = SoloItemArg(L, true);
    if (item == nullptr)
        lua_pushnil(L);
    else
        ScriptManager::PushValue<Symbol>(L, item->mUserData);
    return 1;
}

int DialogGetSoloItemNumExchanges(lua_State* L) {
    const Ptr<DialogItem> item = SoloItemArg(L, false);
    if (item == nullptr)
        lua_pushnil(L);
    else
        lua_pushinteger(L, item->mExchanges.GetSize());
    return 1;
}

int DialogGetText(lua_State* L) {
    Handle<DialogResource> handle;
    const DialogResource* resource = ResourceArg(L, handle);
    const String name = ScriptArgs(L).Text(2);
    lua_settop(L, 0);
    const Ptr<DialogText> text = resource != nullptr ? resource->FindTextByName(name) : nullptr;
    PushText(L, text != nullptr ? Cleaned(text->GetLangResProxy().GetText(true)) : String());
    return 1;
}

int DialogGetAllNames(lua_State* L) {
    const ScriptArgs args(L);
    Handle<DialogResource> handle;
    const DialogResource* resource = ResourceArg(L, handle);
    const String kind = args.Count() == 2 ? args.Text(2) : String();
    lua_settop(L, 0);
    if (resource == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    const bool all = kind.empty();
    std::vector<String> names;
    if (all || kind.EqualsNoCase(String("interactive"))) {
        for (int i = 0; Ptr<DialogDialog> dialog = resource->GetDialogAt(i); ++i)
            names.push_back(dialog->mName);
    }
    if (all || kind.EqualsNoCase(String("solo"))) {
        for (int i = 0; Ptr<DialogItem> item = resource->GetSoloItemAt(i); ++i)
            names.push_back(item->mName);
    }
    if (all || kind.EqualsNoCase(String("text"))) {
        for (int i = 0; Ptr<DialogText> text = resource->GetTextAt(i); ++i)
            names.push_back(text->mName);
    }
    return PushTextTable(L, names.data(), static_cast<int>(names.size()));
}

// The exchange of the id in argument 2 of the resource of argument 1; null when either is missing.
Ptr<DialogExchange> ExchangeArg(lua_State* L) {
    Handle<DialogResource> handle;
    const DialogResource* resource = ResourceArg(L, handle);
    const int id = ElementID(L, 2);
    lua_settop(L, 0);
    return resource != nullptr ? resource->GetExchange(id) : nullptr;
}

int DialogExchangeGetNumLines(lua_State* L) {
    const Ptr<DialogExchange> exchange = ExchangeArg(L);
    if (exchange == nullptr)
        lua_pushnil(L);
    else
        lua_pushinteger(L, exchange->GetNumLines());
    return 1;
}

int DialogExchangeGetChore(lua_State* L) {
    const Ptr<DialogExchange> exchange = ExchangeArg(L);
    return PushLoaded(L, exchange != nullptr ? exchange->mhChore : Handle<Chore>(), ScriptObject::ChoreHandle);
}

// The dialog (argument 2) of the resource of argument 1 and the chore of argument choreIndex,
// when the chore loads; null otherwise.
Ptr<DialogDialog> BackgroundChoreTarget(lua_State* L, int choreIndex, Handle<Chore>& chore) {
    Handle<DialogResource> handle;
    const DialogResource* resource = ResourceArg(L, handle);
    chore = ScriptApi::ToResource<Chore>(L, choreIndex);
    const String dialog = ScriptArgs(L).Text(2);
    if (resource == nullptr || chore.IsEmpty() || chore.GetObject() == nullptr)
        return nullptr;
    return resource->FindDialogByName(dialog);
}

int DialogSetBranchBackgroundChore(lua_State* L) {
    Handle<Chore> chore;
    const Ptr<DialogDialog> dialog = BackgroundChoreTarget(L, 4, chore);
    const String branchName = ScriptArgs(L).Text(3);
    lua_settop(L, 0);
    if (dialog != nullptr) {
        if (Ptr<DialogBranch> branch = dialog->FindBranch(branchName))
            branch->mhBackgroundChore = chore;
    }
    return 0;
}

int DialogSetDialogBackgroundChore(lua_State* L) {
    Handle<Chore> chore;
    const Ptr<DialogDialog> dialog = BackgroundChoreTarget(L, 3, chore);
    lua_settop(L, 0);
    if (dialog != nullptr)
        dialog->mhBackgroundChore = chore;
    return 0;
}

// One {category, text} table per note entry of the item's exchanges.
int DialogGetSoloItemNotes(lua_State* L) {
    const Ptr<DialogItem> item = SoloItemArg(L, false);
    if (item == nullptr)
        return 0;
    lua_newtable(L);
    int key = 0;
    for (int i = 0; i < item->mExchanges.GetSize(); ++i) {
        const Ptr<DialogExchange> exchange = item->GetExchangeAt(i);
        if (exchange == nullptr)
            continue;
        Set<int> ids;
        exchange->mNotes.CollectNoteIDs(ids, true);
        for (int id : ids) {
            const Ptr<Note> note = exchange->mNotes.GetNote(id);
            if (note == nullptr)
                continue;
            for (const Ptr<Note::Entry>& entry : note->mEntries) {
                lua_createtable(L, 0, 2);
                PushText(L, entry->mCategory);
                lua_setfield(L, -2, "category");
                PushText(L, entry->mText);
                lua_setfield(L, -2, "text");
                lua_rawseti(L, -2, ++key);
            }
        }
    }
    return 1;
}

// Appends one report line per exchange of the item whose chore does not resolve.
void ReportMissingChores(const DialogItem& item, const std::string& prefix, std::vector<String>& lines) {
    for (int i = 0; i < item.mExchanges.GetSize(); ++i) {
        const Ptr<DialogExchange> exchange = item.GetExchangeAt(i);
        if (exchange == nullptr || exchange->mhChore.ObjectExists())
            continue;
        lines.emplace_back(prefix + std::string(item.mName.c_str()) + "\t EXCHANGE NUMBER: " + std::to_string(i + 1));
    }
}

int DialogGetMissingChores(lua_State* L) {
    Handle<DialogResource> handle;
    const DialogResource* resource = ResourceArg(L, handle);
    lua_settop(L, 0);
    if (resource == nullptr)
        return 0;
    const std::string file = "FILE: " + std::string(handle.GetObjectName().c_str());
    std::vector<String> lines;
    for (int d = 0; Ptr<DialogDialog> dialog = resource->GetDialogAt(d); ++d) {
        for (int id : dialog->mBranches) {
            const Ptr<DialogBranch> branch = resource->GetBranch(id);
            if (branch == nullptr)
                continue;
            const std::string where =
                file + "\t DIALOG: " + dialog->mName.c_str() + "\t BRANCH: " + branch->mName.c_str();
            const std::pair<const DArray<int>*, const char*> lists[] = {{&branch->mEnterItems, "\t ENTER ITEM: "},
                                                                        {&branch->mItems, "\t ITEM: "},
                                                                        {&branch->mExitItems, "\t EXIT ITEM: "}};
            for (const auto& [list, label] : lists) {
                for (int i = 0; i < list->GetSize(); ++i) {
                    if (const Ptr<DialogItem> item = branch->GetItemAt(*list, i))
                        ReportMissingChores(*item, where + label, lines);
                }
            }
        }
    }
    for (int i = 0; Ptr<DialogItem> item = resource->GetSoloItemAt(i); ++i)
        ReportMissingChores(*item, file + "\t SOLO ITEM: ", lines);
    return PushTextTable(L, lines.data(), static_cast<int>(lines.size()));
}

int DialogSetExchangeRepeatedCallback(lua_State* L) {
    const ScriptArgs args(L);
    const String name = args.IsText(1) ? args.Text(1) : String();
    lua_settop(L, 0);
    DialogManagerState::Get().SetExchangeRepeatedCallback(name);
    return 0;
}

} // namespace

void RegisterDialogFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"DialogRun", &DialogRun},
        {"DialogRunAndWait", &DialogRunAndWait},
        {"DialogContinue", &DialogContinue},
        {"DialogContinueAndWait", &DialogContinueAndWait},
        {"DialogWait", &DialogWait},
        {"DialogStop", &DialogStop},
        {"DialogStopAll", &DialogStopAll},
        {"DialogIsRunning", &DialogIsRunning},
        {"DialogGetCurrentID", &DialogGetCurrentID},
        {"DialogLineIsRunning", &DialogLineIsRunning},
        {"DialogIsSoloItemRunning", &DialogIsSoloItemRunning},
        {"DialogAdvanceCurrentLine", &DialogAdvanceCurrentLine},
        {"DialogSetBranch", &DialogSetBranch},
        {"DialogJumpToBranch", &DialogJumpToBranch},
        {"DialogGetInstanceActiveDlgName", &DialogGetInstanceActiveDlgName},
        {"DialogGetCurPlaybackController", &DialogGetCurPlaybackController},
        {"DialogGetPlaybackController", &DialogGetPlaybackController},
        {"DialogSetChoreAgentRemap", &DialogSetChoreAgentRemap},
        {"DialogClearRuntimeState", &DialogClearRuntimeState},
        {"DialogSanityCheck", &DialogSanityCheck},
        {"DialogSetBCEnterItemBehavior", &SetBehaviorFlag<DialogManagerState::kBCEnterItemBehavior>},
        {"DialogSetBCItemExecuteBehavior", &SetBehaviorFlag<DialogManagerState::kBCItemExecuteBehavior>},
        {"DialogSetBGChoreBehaviorVersion2", &SetBehaviorFlag<DialogManagerState::kBGChoreBehaviorVersion2>},
        {"DialogSetAllowDispTextForEmptyExchangesBehavior",
         &SetBehaviorFlag<DialogManagerState::kAllowDispTextForEmptyExchangesBehavior>},
        {"DialogSelectChoice", &DialogSelectChoice},
        {"DialogGetNumChoices", &DialogGetNumChoices},
        {"DialogGetChoiceDispText", &DialogGetChoiceDispText},
        {"DialogGetChoiceFirstLine", &DialogGetChoiceFirstLine},
        {"DialogGetChoiceName", &DialogGetChoiceName},
        {"DialogGetChoiceUserdata", &DialogGetChoiceUserdata},
        {"DialogGetChoiceTexture", &DialogGetChoiceTexture},
        {"DialogIsSoloItemCutscene", &DialogIsSoloItemCutscene},
        {"DialogItemExitsDialog", &DialogItemExitsDialog},
        {"DialogExchangeExitsDialog", &DialogExchangeExitsDialog},
        {"DialogGetSoloItemChore", &DialogGetSoloItemChore},
        {"DialogExists", &DialogExists},
        {"DialogGetSoloItemUserdata", &DialogGetSoloItemUserdata},
        {"DialogGetText", &DialogGetText},
        {"DialogGetSoloItemNumExchanges", &DialogGetSoloItemNumExchanges},
        {"DialogGetAllNames", &DialogGetAllNames},
        {"DialogExchangeGetNumLines", &DialogExchangeGetNumLines},
        {"DialogExchangeGetChore", &DialogExchangeGetChore},
        {"DialogSetBranchBackgroundChore", &DialogSetBranchBackgroundChore},
        {"DialogSetDialogBackgroundChore", &DialogSetDialogBackgroundChore},
        {"DialogGetSoloItemNotes", &DialogGetSoloItemNotes},
        {"DialogGetMissingChores", &DialogGetMissingChores},
        {"DialogSetExchangeRepeatedCallback", &DialogSetExchangeRepeatedCallback},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eDialog, kFunctions);
}
