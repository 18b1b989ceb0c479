#include "startup/Startup.h"

#include "animation/AnimationHooks.h"
#include "animation/ComputedValueDerived.h"
#include "animation/IdleManager.h"
#include "app/AppHooks.h"
#include "app/EngineSteps.h"
#include "app/GameCursor.h"
#include "app/GameEngine.h"
#include "chore/ChoreHooks.h"
#include "containers/ContainersHooks.h"
#include "core/CoreHooks.h"
#include "dialog/DialogHooks.h"
#include "dlg/data/DlgDataHooks.h"
#include "dlg/runtime/DlgRunServices.h"
#include "input/InputHooks.h"
#include "language/LanguageHooks.h"
#include "media/MediaHooks.h"
#include "media/Sound.h"
#include "media/SoundData.h"
#include "mesh/MeshHooks.h"
#include "meta/MetaHooks.h"
#include "motion/Footsteps.h"
#include "motion/MotionHooks.h"
#include "playback/PlaybackHooks.h"
#include "propertyset/PropertySetHooks.h"
#include "render/RenderHooks.h"
#include "rendercounters/RenderCountersHooks.h"
#include "renderframe/RenderFrameHooks.h"
#include "renderframe/ScreenDrawing.h"
#include "resources/ResourcesHooks.h"
#include "scene/Camera.h"
#include "scene/Rollover.h"
#include "scene/SceneHooks.h"
#include "script/ScriptHooks.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptApi.h"
#include "scriptapi/ScriptApiHooks.h"
#include "services/ServicesHooks.h"

#include <string_view>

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
    InstallMeshHooks();
    InstallMotionHooks();
    InstallScriptApiHooks();
    InstallLanguageHooks();
    InstallServicesHooks();
    InstallDlgDataHooks();
    InstallDialogHooks();
    InstallInputHooks();
    InstallMediaHooks();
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
    AddHooks(hooks, "mesh", GetMeshHooks());
    AddHooks(hooks, "motion", GetFootStepSoundHooks());
    AddHooks(hooks, "language", GetLanguageHooks());
    AddHooks(hooks, "dlgdata", GetDlgRunServices());
    for (int id = 0; id < eEngineStepCount; ++id) {
        const EngineStep& step = GetEngineStep(static_cast<EngineStepId>(id));
        hooks.push_back({"engine", step.mpName, step.mpRun != nullptr});
    }
    return hooks;
}

std::string FormatHookTable(const std::vector<HookState>& hooks) {
    std::string table = "| Library | State | Hooks |\n|---|---|---|\n";
    // One row per library and state, in the order each first appears.
    for (std::size_t i = 0; i < hooks.size(); ++i) {
        const HookState& first = hooks[i];
        bool listed = false;
        for (std::size_t j = 0; j < i && !listed; ++j)
            listed = std::string_view(hooks[j].mpLibrary) == first.mpLibrary && hooks[j].mbSet == first.mbSet;
        if (listed)
            continue;
        std::string names;
        for (std::size_t j = i; j < hooks.size(); ++j) {
            if (std::string_view(hooks[j].mpLibrary) != first.mpLibrary || hooks[j].mbSet != first.mbSet)
                continue;
            if (!names.empty())
                names += ", ";
            names += "`";
            names += hooks[j].mpName;
            names += "`";
        }
        table +=
            "| " + std::string(first.mpLibrary) + " | " + (first.mbSet ? "set" : "not yet") + " | " + names + " |\n";
    }
    return table;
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
    RegisterInputTypes();
    RegisterLanguageTypes();
    RegisterServicesTypes();
    RegisterDlgDataTypes();
    RegisterDialogTypes();
    RegisterAnimatedValueTypes();
}

} // namespace Meta

// Calls between libraries that do not link each other, answered by each library's own entry.
void InstallStartupHooks() {
    AppHooks app = GetAppHooks();
    app.mpRegisterEngineTypes = &Meta::RegisterEngineTypes;
    app.mpUpdateAllProjections = &Camera::UpdateAllProjections;
    app.mpTrackRollover = &Rollover::TrackRolloverAt;
    app.mpReleaseRolloverState = &Rollover::ReleaseRolloverState;
    app.mpSetBootScript = &ScriptManager::SetBootScript;
    app.mpCallScriptFunction = &ScriptManager::CallFunctionWithString;
    app.mpDrawCursorQuad = &DrawGameCursorQuad;
    SetAppHooks(app);

    SceneHooks scene = GetSceneHooks();
    scene.mpApplyDefaultCursorProps = &ApplyDefaultCursorProps;
    scene.mpApplyRolloverCursorProps = &ApplyRolloverCursorProps;
    SetSceneHooks(scene);

    // language links media, but its hooks leave the lines' tests their own sound stand-ins.
    LanguageHooks language = GetLanguageHooks();
    language.mpPlayVoice = &Sound::PlayVoice;
    language.mpGetVoiceLength = &SoundData::GetLengthOf;
    SetLanguageHooks(language);

    ScriptHooks script = GetScriptHooks();
    script.mpIsRunningFromCommandLine = &GameEngine::IsRunningFromCommandLine;
    SetScriptHooks(script);
}
