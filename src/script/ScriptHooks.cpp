#include "script/ScriptHooks.h"

#include "app/AppHooks.h"
#include "resources/ResourcesHooks.h"
#include "script/ScriptManager.h"

namespace {

ScriptHooks gHooks;

// The loading-progress command runs to its end now, not as a thread left for later frames.
void RunLoadingCall(const String& command) {
    const bool threadCalls = ScriptManager::AreThreadCallsOn();
    ScriptManager::SetThreadCalls(false);
    ScriptManager::Execute(command);
    ScriptManager::SetThreadCalls(threadCalls);
}

} // namespace

const ScriptHooks& GetScriptHooks() {
    return gHooks;
}

void SetScriptHooks(const ScriptHooks& hooks) {
    gHooks = hooks;
}

void InstallScriptHooks() {
    AppHooks app = GetAppHooks();
    app.mpSetBootScript = &ScriptManager::SetBootScript;
    app.mpCallScriptFunction = &ScriptManager::CallFunctionWithString;
    SetAppHooks(app);

    ResourcesHooks resources = GetResourcesHooks();
    resources.mpRunLoadingCall = &RunLoadingCall;
    SetResourcesHooks(resources);

    luaL_setloadfilehook(&ScriptManager::LuaLoadFile);
    // The collection pacing measures from the program's start.
    ScriptManager::ResetPacingStamp();
}
