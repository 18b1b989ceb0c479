#pragma once

#include "containers/Ptr.h"
#include "resources/Handle.h"

class Agent;
class Node;
class PropertySet;
class Scene;
class String;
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
    // scriptapi: calls every "OnSetupAgent" function of the loaded scripts, in order, with the
    // agent's table; errors are dropped. Called by Agent::SetupAgent last. Null: none is called.
    void (*mpCallSetupAgentHooks)(Agent* agent) = nullptr;
    // scriptapi: the script object bound to the agent is unbound, and deleted once no counted
    // reference to it remains; a table Lua still holds then leads nowhere. Called by
    // Agent::DeleteAgent while script objects are bound (mScriptObjectCount above 0). Null:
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

    // script: calls the global script function of that name through a reference, with the
    // text as its one argument, as a script thread while thread calls are on; errors are
    // dropped. Called by Scene::CallPreOpenHook once mpScriptFunctionExists said it exists.
    // Null: nothing is called.
    void (*mpCallScriptFunction)(const char* function, const String& argument) = nullptr;
    // script: calls the global of that name with the text as its one argument, without a
    // script thread (ScriptManager::CallNoThread); errors are dropped, so a name that is no
    // function is silent too. Called by Scene::OnCameraChanged. Null: nothing is called.
    void (*mpCallScriptFunctionNoThread)(const char* function, const String& argument) = nullptr;
    // script: whether a global script function of that name exists. Asked by the trigger pass
    // and Scene::CallPreOpenHook. Null: none does.
    bool (*mpScriptFunctionExists)(const char* function) = nullptr;
    // script: calls the global script function of that name with the tables of the non-null
    // agents as its arguments, in order (none: no arguments); errors go to the script manager.
    // Called by the trigger pass and rollover tracking. Null: nothing is called.
    void (*mpCallAgentFunction)(const char* function, Agent* first, Agent* second) = nullptr;
    // app: the game cursor's current properties become its default set, which is applied.
    // Called when an agent is rolled off without a callback. Null: nothing.
    void (*mpApplyDefaultCursorProps)() = nullptr;
    // app: the game cursor's current properties become the set, applied when it is loaded or
    // loadable; otherwise they become the default set again without re-applying it. Called
    // when an agent is rolled on without a callback. Null: nothing.
    void (*mpApplyRolloverCursorProps)(const Handle<PropertySet>& props) = nullptr;
    // script: whether the script state exists. Asked by Scene::UpdateAll (open and add
    // requests wait for one) and Scene::OnCameraChanged. Null: there is none.
    bool (*mpHasScriptState)() = nullptr;
    // script: resets the garbage-collection statistics. Called before a pending open. Null:
    // nothing.
    void (*mpResetScriptGCStats)() = nullptr;
    // script: a full garbage collection. Called by Scene::UpdateAll before an open or
    // removals. Null: nothing.
    void (*mpCollectScriptGarbage)() = nullptr;
    // script: runs the command text; its results and errors are dropped. Called by
    // Scene::UpdateAll for the commands of the open and add requests. Null: nothing runs.
    void (*mpExecuteScript)(const String& command) = nullptr;
    // scriptapi: calls the global script function of that name, when one exists, with the
    // scene's script object (that of its handle) and nil. Called by Scene::UpdateAll for
    // "EngineOnSceneOpenFinished" and "EngineOnSceneAddFinished". Null: nothing is called.
    void (*mpCallSceneFunction)(const char* function, Scene* scene) = nullptr;
    // subtitles: forgets the subtitle sequence descriptions. Called once a scene opened.
    // Null: nothing.
    void (*mpResetSubtitleSequences)() = nullptr;
    // chore: deletes the acting state of every agent. Called by Scene::RemoveAll. Null: nothing.
    void (*mpDeleteAllActingStatuses)() = nullptr;
    // dlgdata: ends every run of the Dialog 2.0 manager, firing its end callbacks. Called by
    // Scene::RemoveAll before mpResetDialogs. Null: nothing.
    void (*mpResetDlgs)() = nullptr;
    // dialog: resets the dialog UI and the classic dialog manager, ending its dialogs. Called by
    // Scene::RemoveAll. Null: nothing.
    void (*mpResetDialogs)() = nullptr;
    // motion: every agent the physics mover moves stops, without completion callbacks. Called
    // by Scene::RemoveAll. Null: nothing.
    void (*mpStopAllPhysicsMotion)() = nullptr;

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
    AgentModuleAttachStep mpAttachAfterEffect = nullptr;  // renderframe: AfterEffect

    // Each hook by name with whether it is set, for the start-up check.
    template <class Visit> void ForEach(Visit&& visit) const {
        visit("mpCallSetupAgentHooks", mpCallSetupAgentHooks != nullptr);
        visit("mpReleaseScriptObject", mpReleaseScriptObject != nullptr);
        visit("mpApplyPendingAgentStates", mpApplyPendingAgentStates != nullptr);
        visit("mpSetWalkAnimatorHidden", mpSetWalkAnimatorHidden != nullptr);
        visit("mpFindSkeletonNode", mpFindSkeletonNode != nullptr);
        visit("mpCallScriptFunction", mpCallScriptFunction != nullptr);
        visit("mpCallScriptFunctionNoThread", mpCallScriptFunctionNoThread != nullptr);
        visit("mpScriptFunctionExists", mpScriptFunctionExists != nullptr);
        visit("mpCallAgentFunction", mpCallAgentFunction != nullptr);
        visit("mpApplyDefaultCursorProps", mpApplyDefaultCursorProps != nullptr);
        visit("mpApplyRolloverCursorProps", mpApplyRolloverCursorProps != nullptr);
        visit("mpHasScriptState", mpHasScriptState != nullptr);
        visit("mpResetScriptGCStats", mpResetScriptGCStats != nullptr);
        visit("mpCollectScriptGarbage", mpCollectScriptGarbage != nullptr);
        visit("mpExecuteScript", mpExecuteScript != nullptr);
        visit("mpCallSceneFunction", mpCallSceneFunction != nullptr);
        visit("mpResetSubtitleSequences", mpResetSubtitleSequences != nullptr);
        visit("mpDeleteAllActingStatuses", mpDeleteAllActingStatuses != nullptr);
        visit("mpResetDlgs", mpResetDlgs != nullptr);
        visit("mpResetDialogs", mpResetDialogs != nullptr);
        visit("mpStopAllPhysicsMotion", mpStopAllPhysicsMotion != nullptr);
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
        visit("mpAttachAfterEffect", mpAttachAfterEffect != nullptr);
    }
};
static_assert(sizeof(SceneHooks) == 32 * sizeof(void (*)()), "a new hook needs its line in ForEach");

const SceneHooks& GetSceneHooks();
// Replaces every hook at once: an installer copies GetSceneHooks(), sets its own and passes it
// back. Install<Lib>Hooks() only (tests excepted).
void SetSceneHooks(const SceneHooks& hooks);

// Makes the scene's engine types known to the registry: Agent, CameraFacingTypes,
// DCArray<Handle<Scene>>, DCArray<HandleLock<Scene>>, LightType, RenderObjectInterface, Rollover,
// Scene, Scene::AgentInfo,
// SceneInstData, Selectable, Trigger and ZTestFunction. Calling it again changes nothing.
void RegisterSceneTypes();
// Sets what the scenes answer to the libraries below: playback's scene time scale. Calling it
// again changes nothing.
void InstallSceneHooks();
// Makes the scene's object pools ("Node", "LightGroup", "Scene::CameraLayer") at start-up
// rather than on first use. Calling it again changes nothing.
void CreateScenePools();
