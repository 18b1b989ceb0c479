#pragma once

#include "containers/Ptr.h"
#include "resources/Handle.h"

class Agent;
class Node;
class PropertySet;
class Symbol;

// The attach step of one agent module kind: makes the module's data record and attaches it to
// the agent's node when the agent's runtime set inherits the module's file (the handle).
using AgentModuleAttachStep = void (*)(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile);

// What the scene library asks of the libraries above it. Each hook is set by the
// Install<Lib>Hooks() of the library named beside it, through SetSceneHooks; start-up calls
// those installers.
//
// Set on the main thread while no job worker runs; read on the main thread.
struct SceneHooks {
    // script: calls every "OnSetupAgent" function of the loaded scripts, in order, with the
    // agent's table; errors are dropped. Called by Agent::SetupAgent last. Null: none is called.
    void (*mpCallSetupAgentHooks)(Agent* agent) = nullptr;
    // script: the script object bound to the agent drops one reference and is deleted. Called
    // by Agent::DeleteAgent while script objects are bound (mScriptObjectCount above 0). Null:
    // nothing is released.
    void (*mpReleaseScriptObject)(Agent* agent) = nullptr;
    // services: applies the saved agent states of a restored save game; nothing when no
    // restore is pending. Called by every set-up pass. Null: nothing.
    void (*mpApplyPendingAgentStates)() = nullptr;
    // motion: tells the walk animator on the agent's node (if any) the agent's new hidden
    // state. Called by Agent::SetVisible. Null: nothing.
    void (*mpSetWalkAnimatorHidden)(Agent* agent, bool hidden) = nullptr;
    // animation: the joint node of that name of the skeleton instance on the agent's node, or
    // null. Asked first by Agent::FindNode. Null: agents have no joints.
    Node* (*mpFindSkeletonNode)(Agent* agent, const Symbol& name) = nullptr;

    // The attach steps of the module kinds whose records belong to higher libraries (each
    // null: agents never get that module).
    AgentModuleAttachStep mpAttachSkeleton = nullptr;     // animation: SkeletonInstance
    AgentModuleAttachStep mpAttachRenderable = nullptr;   // mesh: RenderObject_Mesh
    AgentModuleAttachStep mpAttachPathTo = nullptr;       // motion: PathTo
    AgentModuleAttachStep mpAttachNavCam = nullptr;       // motion: NavCam
    AgentModuleAttachStep mpAttachText = nullptr;         // language: RenderObject_Text
    AgentModuleAttachStep mpAttachFootsteps = nullptr;    // motion: FootSteps
    AgentModuleAttachStep mpAttachWalkAnimator = nullptr; // motion: WalkAnimator
    AgentModuleAttachStep mpAttachStyle = nullptr;        // chore: Style
    AgentModuleAttachStep mpAttachLipSync = nullptr;      // chore: LipSync
    AgentModuleAttachStep mpAttachMoviePlayer = nullptr;  // media: MoviePlayer

    // Each hook by name with whether it is set, for the start-up check.
    template <class Visit> void ForEach(Visit&& visit) const {
        visit("mpCallSetupAgentHooks", mpCallSetupAgentHooks != nullptr);
        visit("mpReleaseScriptObject", mpReleaseScriptObject != nullptr);
        visit("mpApplyPendingAgentStates", mpApplyPendingAgentStates != nullptr);
        visit("mpSetWalkAnimatorHidden", mpSetWalkAnimatorHidden != nullptr);
        visit("mpFindSkeletonNode", mpFindSkeletonNode != nullptr);
        visit("mpAttachSkeleton", mpAttachSkeleton != nullptr);
        visit("mpAttachRenderable", mpAttachRenderable != nullptr);
        visit("mpAttachPathTo", mpAttachPathTo != nullptr);
        visit("mpAttachNavCam", mpAttachNavCam != nullptr);
        visit("mpAttachText", mpAttachText != nullptr);
        visit("mpAttachFootsteps", mpAttachFootsteps != nullptr);
        visit("mpAttachWalkAnimator", mpAttachWalkAnimator != nullptr);
        visit("mpAttachStyle", mpAttachStyle != nullptr);
        visit("mpAttachLipSync", mpAttachLipSync != nullptr);
        visit("mpAttachMoviePlayer", mpAttachMoviePlayer != nullptr);
    }
};
static_assert(sizeof(SceneHooks) == 15 * sizeof(void (*)()), "a new hook needs its line in ForEach");

const SceneHooks& GetSceneHooks();
// Replaces every hook at once: an installer copies GetSceneHooks(), sets its own and passes it
// back. Install<Lib>Hooks() only (tests excepted).
void SetSceneHooks(const SceneHooks& hooks);

// Makes the scene's engine types known to the registry: Agent, CameraFacingTypes,
// DCArray<Handle<Scene>>, DCArray<HandleLock<Scene>>, LightType, Scene, Scene::AgentInfo,
// Selectable, Trigger and ZTestFunction. Calling it again changes nothing.
void RegisterSceneTypes();
