// The engine cycle's steps that the libraries above app provide (app/EngineSteps.h).
#include "startup/Startup.h"

#include "animation/AnimationManager.h"
#include "app/EngineSteps.h"
#include "app/GameEngine.h"
#include "chore/ChoreInst.h"
#include "chore/StyleGuide.h"
#include "core/Console.h"
#include "core/String.h"
#include "renderframe/RenderFrameHooks.h"
#include "renderframe/RenderScenes.h"
#include "renderframe/SplashScreens.h"
#include "renderframe/Z4EffectParameterBlocks.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/Trigger.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"
#include "services/NoteCategory.h"

namespace {

bool DeleteActingStatuses(const EngineStepArgs&) {
    ActingPaletteClass::DeleteAllStatuses();
    return true;
}

bool InitModuleHandles(const EngineStepArgs&) {
    InitModulePropertyHandles();
    return true;
}

bool ReleaseModuleHandles(const EngineStepArgs&) {
    ReleaseModulePropertyHandles();
    return true;
}

bool RemoveAllScenes(const EngineStepArgs&) {
    Scene::RemoveAll();
    return true;
}

// The mail window does not exist yet: only the note categories go.
bool ReleaseNotesAndMail(const EngineStepArgs&) {
    NoteCategory::ClearAll();
    return true;
}

bool UpdateScenes(const EngineStepArgs&) {
    Scene::UpdateAll();
    return true;
}

// Every active scene that is not hidden.
bool PrepareScenesToRender(const EngineStepArgs&) {
    for (Scene* scene = Scene::ActiveScenes().GetHead(); scene != nullptr; scene = Scene::ActiveScenes().Next(scene)) {
        if (!scene->IsHidden())
            scene->PrepareToRender();
    }
    return true;
}

// Every active scene, hidden ones included.
bool EndRenderScenes(const EngineStepArgs&) {
    for (Scene* scene = Scene::ActiveScenes().GetHead(); scene != nullptr; scene = Scene::ActiveScenes().Next(scene))
        scene->EndRender();
    return true;
}

bool NotifyEffectManager(const EngineStepArgs&) {
    NotifyEffectManagerFrame();
    return true;
}

bool ShowTheSplashScreens(const EngineStepArgs&) {
    ShowSplashScreens();
    return true;
}

bool ResetSkinningParameters(const EngineStepArgs&) {
    ResetSkinningParameterCache();
    return true;
}

bool RenderTheScenes(const EngineStepArgs&) {
    RenderFrameScenes();
    return true;
}

bool DeleteProjectionCameras(const EngineStepArgs&) {
    Camera::DeleteProjectionCameras();
    return true;
}

bool SetupPendingAgents(const EngineStepArgs&) {
    Agent::SetupPendingAgents();
    return true;
}

bool UpdateChoreInstances(const EngineStepArgs&) {
    ChoreInst::UpdateAll();
    return true;
}

bool UpdateAnimationManagers(const EngineStepArgs&) {
    AnimationManager::UpdateAll(AnimationManager::kFrameUpdateMask);
    return true;
}

bool UpdateTriggers(const EngineStepArgs&) {
    Trigger::UpdateAll();
    return true;
}

bool StartScripts(const EngineStepArgs&) {
    ScriptManager::Startup();
    return true;
}

bool ShutdownScripts(const EngineStepArgs&) {
    ScriptManager::Shutdown();
    return true;
}

// The loader finds and reads the boot script: false, and no boot, when it cannot.
bool SetBootScript(const EngineStepArgs&) {
    if (!ScriptManager::FindBootScript())
        return false;
    ScriptManager::SetBootScript(String(GameEngine::kBootScriptName), false);
    return true;
}

bool UpdateScripts(const EngineStepArgs&) {
    ScriptManager::Update();
    return true;
}

// Calls the Lua global function of that name with no arguments, outside any script thread;
// nothing when the state has no such function. Its errors are logged on "ScriptError" when
// asked, else dropped.
void CallGlobalFunction(const String& name, bool logErrors) {
    if (!ScriptManager::FunctionExists(name))
        return;
    ScriptManager::EngineEntry([&] {
        lua_State* L = ScriptManager::GetState();
        if (L == nullptr)
            return;
        lua_getglobal(L, name.c_str());
        if (lua_pcall(L, 0, 0, 0) != 0) {
            const char* message = lua_tostring(L, -1);
            if (logErrors)
                ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError, "%s\n",
                           message != nullptr ? message : "(an error that is not a string)");
            lua_pop(L, 1);
        }
    });
}

bool CallPostUpdateScript(const EngineStepArgs&) {
    CallGlobalFunction(String(GameEngine::kPostUpdateScriptName), false);
    return true;
}

bool CallShutdownCallback(const EngineStepArgs&) {
    CallGlobalFunction(GameEngine::GetShutdownCallbackName(), true);
    return true;
}

} // namespace

void InstallEngineSteps() {
    // scene
    SetEngineStep(eEngineStepInitModulePropertyHandles, &InitModuleHandles);
    SetEngineStep(eEngineStepRemoveAllScenes, &RemoveAllScenes);
    SetEngineStep(eEngineStepReleaseNotesAndMail, &ReleaseNotesAndMail);
    SetEngineStep(eEngineStepUpdateScenes, &UpdateScenes);
    SetEngineStep(eEngineStepSetupPendingAgents, &SetupPendingAgents);
    SetEngineStep(eEngineStepUpdateTriggers, &UpdateTriggers);
    SetEngineStep(eEngineStepPrepareScenesToRender, &PrepareScenesToRender);
    SetEngineStep(eEngineStepEndRenderScenes, &EndRenderScenes);
    SetEngineStep(eEngineStepReleaseModulePropertyHandles, &ReleaseModuleHandles);
    SetEngineStep(eEngineStepDeleteProjectionCameras, &DeleteProjectionCameras);
    // animation
    SetEngineStep(eEngineStepUpdateAnimationManagers, &UpdateAnimationManagers);
    // chore
    SetEngineStep(eEngineStepDeleteActingStatuses, &DeleteActingStatuses);
    SetEngineStep(eEngineStepUpdateChoreInstances, &UpdateChoreInstances);
    // renderframe
    SetEngineStep(eEngineStepNotifyEffectManagerFrame, &NotifyEffectManager);
    SetEngineStep(eEngineStepRenderScenes, &RenderTheScenes);
    SetEngineStep(eEngineStepShowSplashScreens, &ShowTheSplashScreens);
    SetEngineStep(eEngineStepResetSkinningParameterCache, &ResetSkinningParameters);
    // script
    SetEngineStep(eEngineStepStartScripts, &StartScripts);
    SetEngineStep(eEngineStepSetBootScript, &SetBootScript);
    SetEngineStep(eEngineStepUpdateScripts, &UpdateScripts);
    SetEngineStep(eEngineStepCallPostUpdateScript, &CallPostUpdateScript);
    SetEngineStep(eEngineStepCallShutdownCallback, &CallShutdownCallback);
    SetEngineStep(eEngineStepShutdownScripts, &ShutdownScripts);
}
