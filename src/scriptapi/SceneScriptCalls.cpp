// What the scenes ask of the script runtime: scene stands below script in the graph, and this
// layer links both.
#include "scriptapi/SceneScriptCalls.h"

#include "core/Diagnostics.h"
#include "scene/Agent.h"
#include "scene/SceneHooks.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "scriptapi/ScriptArguments.h"

namespace {

// Through a reference, as a script thread while thread calls are on; the caller asked whether
// the function exists.
void CallScriptFunction(const char* function, const String& argument) {
    const int reference = ScriptManager::GetFunctionRef(String(function));
    if (reference == 0)
        return;
    ScriptManager::CallRef(reference, argument);
    ScriptManager::ReleaseRef(reference);
}

bool HasScriptState() {
    return ScriptManager::GetState() != nullptr;
}

void ExecuteScript(const String& command) {
    ScriptManager::Execute(command);
}

bool ScriptFunctionExists(const char* function) {
    return ScriptManager::FunctionExists(String(function));
}

// The agents' tables (made on first use) are the arguments.
void CallAgentFunction(const char* function, Agent* first, Agent* second) {
    const Ptr<ScriptObject> firstObject = ScriptApi::GetAgentScriptObject(first, ScriptObject::AgentObject);
    const Ptr<ScriptObject> secondObject = ScriptApi::GetAgentScriptObject(second, ScriptObject::AgentObject);
    ScriptManager::CallFunctionWithObjects(String(function), firstObject.Get(), secondObject.Get());
}

} // namespace

void InstallSceneScriptCalls() {
    SceneHooks scene = GetSceneHooks();
    scene.mpCallScriptFunction = &CallScriptFunction;
    scene.mpCallScriptFunctionNoThread = &ScriptManager::CallRawGlobalNoThread;
    scene.mpHasScriptState = &HasScriptState;
    scene.mpScriptFunctionExists = &ScriptFunctionExists;
    scene.mpCallAgentFunction = &CallAgentFunction;
    scene.mpCollectScriptGarbage = &ScriptManager::CollectGarbage;
    scene.mpResetScriptGCStats = &ResetScriptGCStats;
    scene.mpExecuteScript = &ExecuteScript;
    SetSceneHooks(scene);
}
