#include "startup/Startup.h"

#include "animation/AnimationHooks.h"
#include "animation/ComputedValueDerived.h"
#include "animation/IdleManager.h"
#include "app/AppHooks.h"
#include "app/EngineSteps.h"
#include "app/GameCursor.h"
#include "chore/ChoreHooks.h"
#include "containers/ContainersHooks.h"
#include "core/CoreHooks.h"
#include "core/Diagnostics.h"
#include "dialog/DialogHooks.h"
#include "dlg/data/DlgDataHooks.h"
#include "language/LanguageHooks.h"
#include "media/MediaHooks.h"
#include "mesh/MeshHooks.h"
#include "meta/MetaHooks.h"
#include "motion/MotionHooks.h"
#include "playback/PlaybackHooks.h"
#include "propertyset/PropertySetHooks.h"
#include "render/RenderHooks.h"
#include "rendercounters/RenderCountersHooks.h"
#include "renderframe/RenderFrameHooks.h"
#include "resources/ResourcesHooks.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Rollover.h"
#include "scene/SceneHooks.h"
#include "scene/Selectable.h"
#include "script/ScriptHooks.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptApi.h"
#include "scriptapi/ScriptApiHooks.h"
#include "scriptapi/ScriptArguments.h"
#include "services/ServicesHooks.h"

namespace {

template <class Hooks> void AddHooks(std::vector<Startup::HookState>& out, const char* library, const Hooks& hooks) {
    hooks.ForEach([&](const char* name, bool set) { out.push_back({library, name, set}); });
}

} // namespace

namespace Startup {

void InstallAll() {
    // Each installer sets hooks of the libraries below its own.
    InstallMetaHooks();
    InstallContainersHooks();
    InstallResourcesHooks();
    InstallPropertySetHooks();
    InstallAppHooks();
    InstallScriptHooks();
    InstallSceneHooks();
    InstallAnimationHooks();
    InstallChoreHooks();
    InstallRenderFrameHooks();
    InstallScriptApiHooks();
    InstallStartupHooks();
    InstallEngineSteps();

    Meta::RegisterEngineTypes();
    // Pools the engine makes at start-up rather than on first use.
    CreateScenePools();
    RegisterScriptFunctions();
    // The process's one idle manager, on the periodic list before the engine runs.
    IdleManager::CreateInstance();
}

void ReleaseAll() {
    IdleManager::DestroyInstance();
}

std::vector<HookState> ListHooks() {
    std::vector<HookState> hooks;
    AddHooks(hooks, "core", GetCoreHooks());
    AddHooks(hooks, "meta", GetMetaHooks());
    AddHooks(hooks, "rendercounters", GetRenderCountersHooks());
    AddHooks(hooks, "resources", GetResourcesHooks());
    AddHooks(hooks, "propertyset", GetPropertySetHooks());
    AddHooks(hooks, "playback", GetPlaybackHooks());
    AddHooks(hooks, "render", GetRenderHooks());
    AddHooks(hooks, "app", GetAppHooks());
    AddHooks(hooks, "script", GetScriptHooks());
    AddHooks(hooks, "scene", GetSceneHooks());
    AddHooks(hooks, "animation", GetAnimationHooks());
    AddHooks(hooks, "chore", GetChoreHooks());
    for (int id = 0; id < eEngineStepCount; ++id) {
        const EngineStep& step = GetEngineStep(static_cast<EngineStepId>(id));
        hooks.push_back({"engine", step.mpName, step.mpRun != nullptr});
    }
    return hooks;
}

} // namespace Startup

namespace Meta {

void RegisterEngineTypes() {
    RegisterMetaTypes();
    // eMetaOpCreateComputedValue of the value types, before anything can ask for it.
    RegisterComputedValueCreators();
    RegisterContainersTypes();
    RegisterPropertySetTypes();
    RegisterPlaybackTypes();
    RegisterRenderTypes();
    RegisterSceneTypes();
    RegisterAnimationTypes();
    RegisterChoreTypes();
    RegisterRenderFrameTypes();
    RegisterMeshTypes();
    RegisterMotionTypes();
    RegisterMediaTypes();
    RegisterLanguageTypes();
    RegisterServicesTypes();
    RegisterDlgDataTypes();
    RegisterDialogTypes();
    RegisterAnimatedValueTypes();
}

} // namespace Meta

namespace {

// Scenes reach the script runtime through these: scene stands below script in the graph.
//
// Through a reference, as a script thread while thread calls are on; the caller asked whether
// the function exists.
void CallScriptFunctionForScene(const char* function, const String& argument) {
    const int reference = ScriptManager::GetFunctionRef(String(function));
    if (reference == 0)
        return;
    ScriptManager::CallRef(reference, argument);
    ScriptManager::ReleaseRef(reference);
}

// The global, read raw (a script may guard its globals with a metatable that raises), called
// outside any thread; whatever fails, a nil global included, is dropped.
void CallScriptFunctionNoThreadForScene(const char* function, const String& argument) {
    lua_State* L = ScriptManager::GetState();
    if (L == nullptr)
        return;
    ScriptManager::EngineEntry([&] {
        const int top = lua_gettop(L);
        lua_pushstring(L, function);
        lua_rawget(L, LUA_GLOBALSINDEX);
        lua_pushlstring(L, argument.data(), argument.size());
        ScriptManager::CallNoThread(L, top + 1);
        lua_settop(L, top);
    });
}

bool HasScriptState() {
    return ScriptManager::GetState() != nullptr;
}

void ExecuteScriptForScene(const String& command) {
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

// The game window's pick for the cursor: nothing while the window is not active, else the
// game-selectable agent under the mouse.
void TrackRollover(bool active, int x, int y) {
    Selectable* picked = active ? Selectable::FindAtScreenPos(x, y, true) : nullptr;
    Rollover::TrackRollover(picked != nullptr ? picked->mpAgent.Get() : nullptr);
}

} // namespace

void InstallStartupHooks() {
    AppHooks app = GetAppHooks();
    app.mpRegisterEngineTypes = &Meta::RegisterEngineTypes;
    app.mpUpdateAllProjections = &Camera::UpdateAllProjections;
    app.mpTrackRollover = &TrackRollover;
    app.mpReleaseRolloverState = &Rollover::ReleaseRolloverState;
    SetAppHooks(app);

    SceneHooks scene = GetSceneHooks();
    scene.mpCallScriptFunction = &CallScriptFunctionForScene;
    scene.mpCallScriptFunctionNoThread = &CallScriptFunctionNoThreadForScene;
    scene.mpHasScriptState = &HasScriptState;
    scene.mpScriptFunctionExists = &ScriptFunctionExists;
    scene.mpCallAgentFunction = &CallAgentFunction;
    scene.mpApplyDefaultCursorProps = &ApplyDefaultCursorProps;
    scene.mpApplyRolloverCursorProps = &ApplyRolloverCursorProps;
    scene.mpCollectScriptGarbage = &ScriptManager::CollectGarbage;
    scene.mpResetScriptGCStats = &ResetScriptGCStats;
    scene.mpExecuteScript = &ExecuteScriptForScene;
    SetSceneHooks(scene);
}
