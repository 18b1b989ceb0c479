#pragma once

#include "core/FunctionBase.h"
#include "script/Lua.h"

class HandleObjectInfo;
class MetaClassDescription;
class PropertySet;
class Symbol;

// The script runtime's upward calls: what the shut-down of a Lua state asks of the libraries
// above it, the dialog instances script threads wait for, and the agents and values of types
// above it that scripts see. Each hook is set by the library named beside it through
// its Install<Lib>Hooks(); a null hook is skipped. Every hook is called also when no Lua state exists (its references
// are then gone already) and may call ScriptManager::GetState to find out.
struct ScriptHooks {
    // language: detaches every subtitle from its playback controller and ends its display.
    void (*mpDetachAllSubtitles)() = nullptr;
    // language: forgets the dialog UI's test-callback reference without releasing it.
    void (*mpClearDialogTestCallback)() = nullptr;
    // input: the active input mappers are switched off and every mapper releases the Lua
    // references of its handlers.
    void (*mpReleaseInputMapperReferences)() = nullptr;
    // language: empties the subtitle callback lists (entries not statically owned are deleted).
    void (*mpClearSubtitleCallbacks)() = nullptr;
    // dialog: appends a callback to the list of the classic dialog instance with that id, which
    // calls it with the id when the instance ends (also when it is destroyed) and owns it;
    // false, nothing taken, when no such instance exists.
    bool (*mpAddDialogInstanceCallback)(int instance, FunctionBase* callback) = nullptr;
    // dialog: removes (and deletes) the first callback equal to the pattern from that list.
    void (*mpRemoveDialogInstanceCallback)(int instance, const FunctionBase& pattern) = nullptr;
    // dlg: the same for the Dlg instance with that id.
    bool (*mpAddDlgInstanceCallback)(int instance, FunctionBase* callback) = nullptr;
    void (*mpRemoveDlgInstanceCallback)(int instance, const FunctionBase& pattern) = nullptr;
    // scriptapi: the cache record of the agent's runtime property set (its "mProps" table);
    // null when it has none. Asked only for objects bound with the "Agent" type.
    HandleObjectInfo* (*mpGetAgentProperties)(void* agent) = nullptr;
    // scriptapi: pushes one Lua value for a value of a type of a library above this one
    // (AnimOrChore, LanguageResProxy); false, nothing pushed, for any other type.
    bool (*mpPushValue)(lua_State* L, const void* value, MetaClassDescription* type) = nullptr;
    // scriptapi: stores the table at index into a key of such a type (AnimOrChore); false,
    // nothing stored, for any other key type.
    bool (*mpStoreTable)(lua_State* L, int index, PropertySet* set, const Symbol& key,
                         MetaClassDescription* keyType) = nullptr;
    // app (through start-up): whether the engine runs a start-up command given on the command
    // line (GameEngine::IsRunningFromCommandLine), which quiets the missing-key line of stored
    // property values. Null: it does not.
    bool (*mpIsRunningFromCommandLine)() = nullptr;

    template <class Visit> void ForEach(Visit&& visit) const {
        visit("mpDetachAllSubtitles", mpDetachAllSubtitles != nullptr);
        visit("mpClearDialogTestCallback", mpClearDialogTestCallback != nullptr);
        visit("mpReleaseInputMapperReferences", mpReleaseInputMapperReferences != nullptr);
        visit("mpClearSubtitleCallbacks", mpClearSubtitleCallbacks != nullptr);
        visit("mpAddDialogInstanceCallback", mpAddDialogInstanceCallback != nullptr);
        visit("mpRemoveDialogInstanceCallback", mpRemoveDialogInstanceCallback != nullptr);
        visit("mpAddDlgInstanceCallback", mpAddDlgInstanceCallback != nullptr);
        visit("mpRemoveDlgInstanceCallback", mpRemoveDlgInstanceCallback != nullptr);
        visit("mpGetAgentProperties", mpGetAgentProperties != nullptr);
        visit("mpPushValue", mpPushValue != nullptr);
        visit("mpStoreTable", mpStoreTable != nullptr);
        visit("mpIsRunningFromCommandLine", mpIsRunningFromCommandLine != nullptr);
    }
};
static_assert(sizeof(ScriptHooks) == 12 * sizeof(void (*)()), "a new hook needs its line in ForEach");

const ScriptHooks& GetScriptHooks();
// Replaces every hook at once: an installer copies GetScriptHooks(), sets its own and passes it
// back. Install<Lib>Hooks() only (tests excepted).
void SetScriptHooks(const ScriptHooks& hooks);

// Sets what the libraries below ask of the script runtime: the object cache's loading-progress call, run at once with
// thread calls off (ResourcesHooks), the unbinding of deleted controllers (PlaybackHooks) and of
// key values scripts hold by address (PropertySetHooks), and Lua's file loader (luaL_loadfile reads through
// ScriptManager::LuaLoadFile).
void InstallScriptHooks();
