#include "scene/AgentModules.h"

#include "meta/MetaClassDescription_Typed.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/LightInstance.h"
#include "scene/RenderObject_Viewport.h"
#include "scene/Rollover.h"
#include "scene/SceneInstData.h"
#include "scene/Selectable.h"
#include "scene/Trigger.h"

#include <array>

namespace {

// clang-format off
constexpr std::array<AgentModuleInfo, eModuleCount> kModules = {{
    // kind                       file                                  handle attach write parent
    {"scene",                   "module_scene.prop",                   true,  1,  0,  eModuleNone},
    {"light",                   "module_light.prop",                   true,  2,  1,  eModuleNone},
    {"camera",                  "module_camera.prop",                  true,  3,  2,  eModuleNone},
    {"selectable",              "module_selectable.prop",              true,  4,  3,  eModuleNone},
    {"skeleton",                "module_skeleton.prop",                true,  5,  0,  eModuleNone},
    {"renderable",              "module_renderable.prop",              true,  6,  4,  eModuleNone},
    {"path_to",                 "module_path_to.prop",                 true,  7,  12, eModuleNone},
    {"nav_cam",                 "module_nav_cam.prop",                 true,  8,  13, eModuleNone},
    {"text",                    "module_text.prop",                    true,  9,  5,  eModuleNone},
    {"rollover",                "module_rollover.prop",                true,  10, 6,  eModuleNone},
    {"trigger",                 "module_trigger.prop",                 true,  11, 7,  eModuleSelectable},
    {"dialog",                  "module_dialog.prop",                  true,  12, 9,  eModuleNone},
    {"footsteps",               "module_footsteps.prop",               true,  13, 14, eModuleNone},
    {"walk_animator",           "module_walk_animator.prop",           true,  14, 11, eModuleNone},
    {"style",                   "module_style.prop",                   true,  15, 16, eModuleNone},
    {"cursor",                  "module_cursor.prop",                  true,  0,  15, eModuleNone},
    {"lipsync",                 "module_lipsync.prop",                 true,  16, 17, eModuleNone},
    {"movieplayer",             "module_movieplayer.prop",             true,  17, 18, eModuleNone},
    {"viewport",                "module_viewport.prop",                true,  18, 20, eModuleNone},
    {"after_effect",            "module_after_effect.prop",            true,  19, 19, eModuleNone},
    {"dialog_choice",           "module_dialog_choice.prop",           false, 0,  8,  eModuleSelectable},
    {"dlg_choice_presentation", "module_dlg_choice_presentation.prop", false, 0,  10, eModuleNone},
    {"context_menu",            "module_context_menu.prop",            false, 0,  0,  eModuleNone},
}};
// clang-format on

// Made by InitModulePropertyHandles, emptied and freed by ReleaseModulePropertyHandles: the
// handles must go before the object cache, never at process exit.
std::array<Handle<PropertySet>, eModuleCount>* gpHandles = nullptr;

} // namespace

const AgentModuleInfo& GetAgentModuleInfo(AgentModule kind) {
    return kModules[static_cast<std::size_t>(kind)];
}

void InitModulePropertyHandles() {
    MetaClassDescription* type = GetMetaClassDescription<PropertySet>();
    if (gpHandles == nullptr)
        gpHandles = new std::array<Handle<PropertySet>, eModuleCount>();
    for (int kind = 0; kind < eModuleCount; ++kind) {
        const AgentModuleInfo& info = kModules[static_cast<std::size_t>(kind)];
        if (info.mbHasHandle)
            (*gpHandles)[static_cast<std::size_t>(kind)].SetObject(String(info.mpFileName), type);
    }
}

void ReleaseModulePropertyHandles() {
    delete gpHandles;
    gpHandles = nullptr;
}

const Handle<PropertySet>& GetModulePropertyHandle(AgentModule kind) {
    static const Handle<PropertySet> sEmpty;
    if (gpHandles == nullptr || kind < 0 || kind >= eModuleCount)
        return sEmpty;
    return (*gpHandles)[static_cast<std::size_t>(kind)];
}

AgentModuleAttachStep GetAgentModuleAttachStep(AgentModule kind) {
    const SceneHooks& hooks = GetSceneHooks();
    switch (kind) {
    case eModuleScene:
        return &SceneInstData::AttachToAgent;
    case eModuleSelectable:
        return &Selectable::AttachToAgent;
    case eModuleTrigger:
        return &Trigger::AttachToAgent;
    case eModuleSkeleton:
        return hooks.mpAttachSkeleton;
    case eModuleRenderable:
        return hooks.mpAttachRenderable;
    case eModulePathTo:
        return hooks.mpAttachPathTo;
    case eModuleNavCam:
        return hooks.mpAttachNavCam;
    case eModuleText:
        return hooks.mpAttachText;
    case eModuleFootsteps:
        return hooks.mpAttachFootsteps;
    case eModuleWalkAnimator:
        return hooks.mpAttachWalkAnimator;
    case eModuleStyle:
        return hooks.mpAttachStyle;
    case eModuleLipSync:
        return hooks.mpAttachLipSync;
    case eModuleMoviePlayer:
        return hooks.mpAttachMoviePlayer;
    // The dialog module's step does nothing; the cursor keys are read by the game cursor.
    case eModuleDialog:
    case eModuleCursor:
        return nullptr;
    case eModuleCamera:
        return &Camera::AttachToAgent;
    case eModuleLight:
        return &LightInstance::AttachToAgent;
    case eModuleViewport:
        return &AttachViewportModule;
    case eModuleRollover:
        return &Rollover::AttachToAgent;
    case eModuleAfterEffect:
        return hooks.mpAttachAfterEffect;
    default:
        return nullptr;
    }
}

void AttachAgentModules(Ptr<Agent>& agent) {
    if (!agent)
        return;
    // The table lists the kinds in attach order.
    for (int kind = 0; kind < eModuleCount; ++kind) {
        const AgentModuleInfo& info = kModules[static_cast<std::size_t>(kind)];
        if (info.mAttachPosition <= 0)
            continue;
        if (AgentModuleAttachStep step = GetAgentModuleAttachStep(static_cast<AgentModule>(kind)))
            step(agent, GetModulePropertyHandle(static_cast<AgentModule>(kind)));
    }
}

bool AgentHasModule(Agent* agent, const Handle<PropertySet>& moduleFile) {
    if (agent == nullptr || agent->GetNode() == nullptr || moduleFile.IsEmpty())
        return false;
    PropertySet* props = agent->GetRuntimeProperties();
    if (props == nullptr)
        return false;
    // A parent list read from a file may name a module file that is missing; the handle then
    // compares equal to the list's entry, but the module is not there.
    if (!moduleFile.ObjectExists())
        return false;
    return props->IsParent(moduleFile, true);
}
