#pragma once

#include "containers/Ptr.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "scene/SceneHooks.h"

class Agent;

// Agent modules: an agent has a module exactly when its runtime property set inherits the
// module's file, "module_" + kind + ".prop" (folder "Properties\Modules\"), which holds the
// module's keys with their defaults. Set-up attaches, in a fixed order, the data record of
// every module the agent has to its node under the empty Symbol (AttachAgentModules).
//
// The kinds, in the order of the handle table (which is also the attach order).
enum AgentModule : int {
    eModuleScene,
    eModuleLight,
    eModuleCamera,
    eModuleSelectable,
    eModuleSkeleton,
    eModuleRenderable,
    eModulePathTo,
    eModuleNavCam,
    eModuleText,
    eModuleRollover,
    eModuleTrigger,
    eModuleDialog,
    eModuleFootsteps,
    eModuleWalkAnimator,
    eModuleStyle,
    eModuleCursor,
    eModuleLipSync,
    eModuleMoviePlayer,
    eModuleViewport,
    eModuleAfterEffect,
    eModuleDialogChoice,
    eModuleDlgChoicePresentation,
    eModuleContextMenu,
    eModuleCount,
    eModuleNone = -1,
};

// One kind: its file, whether the table has a handle for it, its place in the attach order
// and in the write order of the module-file writer (0: none), and the module file its file
// has as parent.
struct AgentModuleInfo {
    const char* mpKind;
    const char* mpFileName;
    bool mbHasHandle;
    int mAttachPosition;
    int mWritePosition;
    AgentModule mParent;
};

// The folder of the module files below the game data.
inline constexpr const char* kModulePropertyFolder = "Properties\\Modules\\";

const AgentModuleInfo& GetAgentModuleInfo(AgentModule kind);

// Points the handle of every kind that has one at the cache record of its file (the files load
// on first use). Called by every engine initialisation after the preferences are loaded; the
// object cache must exist. Calling it again re-points the handles.
void InitModulePropertyHandles();
// Empties every handle (shut-down, before the cache goes).
void ReleaseModulePropertyHandles();
// The kind's handle; the empty handle when the kind has none or the table is not initialised.
const Handle<PropertySet>& GetModulePropertyHandle(AgentModule kind);

// The attach step of a kind; null when it attaches nothing (no attach position, a record
// that does nothing, or a higher library that installed no step).
AgentModuleAttachStep GetAgentModuleAttachStep(AgentModule kind);

// Calls the attach step of every kind that has an attach position, in attach order, each
// with the agent and the kind's handle. Called by Agent::SetupAgent.
void AttachAgentModules(Ptr<Agent>& agent);

// What every attach step asks first: whether the agent's runtime set (loaded when needed)
// inherits the module file. A module file that no directory holds counts as absent, without a
// message; so does an empty handle or an agent without runtime set.
bool AgentHasModule(Agent* agent, const Handle<PropertySet>& moduleFile);
