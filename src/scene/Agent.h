#pragma once

#include "containers/IntrusiveSet.h"
#include "containers/Ptr.h"
#include "containers/Set.h"
#include "containers/WeakPointerID.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/math/Quaternion.h"
#include "core/math/Transform.h"
#include "core/math/Vector3.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "playback/Callbacks.h"
#include "playback/GuardedList.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "resources/HandleLock.h"
#include "scene/Node.h"

#include <cstddef>
#include <cstdint>

class Scene;

// The tag of the hook of Agent::AgentsByName.
struct TagAgentSet {};

// One named object of a scene (a character, a camera, a light, a prop): its node carries its
// transform and the data records of its modules (scene/AgentModules.h), its runtime property
// set its state. The runtime set's parent is the agent's scene-level set, whose parents are
// the agent's class property files, the module files among them.
//
// Life: made only by the scene (CreateAgent), from the pool "Agent". A new agent is pending:
// the set-up pass (SetupPendingAgents) sets it up once its scene is active, then attaches its
// node as the scene keys ask. It lives until DeleteAgent: Ptr<Agent> counts nothing, so code
// that must outlive an agent holds a WeakPtr<Agent> or finds it again by name.
//
// Names: one global set, by name Symbol, finds agents of every scene. Of several live agents
// with one name (in different scenes) the set holds the oldest; when it goes (deleted or
// renamed) the next of that name, in creation order, takes its place, so a live agent is never
// lost to FindAgent while its name is free.
//
// Main thread only; nothing locks.
class Agent : public WeakPointerID,
              public ListNode<Agent, 0>,
              public ListNode<Agent, 1>,
              public IntrusiveSetHook<TagAgentSet> {
public:
    // Keys of the runtime set (scene keys are read with the parents searched).
    static constexpr const char* kRuntimeVisibleKey = "Runtime: Visible";
    static constexpr const char* kStartVisibilityKey = "Scene: Start Visibility";
    static constexpr const char* kStartPositionKey = "Scene: Start Position";
    static constexpr const char* kStartRotationKey = "Scene: Start Quaterion";
    static constexpr const char* kTransientKey = "Scene: Transient";
    static constexpr const char* kAttachedKey = "Scene: Attached";
    static constexpr const char* kAttachAgentKey = "Scene: Attach Agent";
    static constexpr const char* kAttachNodeKey = "Scene: Attach Node";

    using AgentSet = IntrusiveSet<Symbol, Agent, TagAgentSet>;

    ~Agent() override;
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    // The only way to make an agent (the scene's CreateAgentInternal calls it): a pending agent
    // with its name, scene (may be null) and a new node named like it, findable by name unless
    // an older live agent has the name. Empty only when no memory could be had. Never sets the
    // agent up.
    static Ptr<Agent> CreateAgent(const String& name, Scene* scene);

    // The deferred set-up pass. Every pending agent gets "Runtime: Visible" when it lacks it;
    // those whose scene is active are set up (in creation order), then attached as their
    // scene keys ask; then the saved states of a restored save game apply and property changes
    // are delivered. A call from inside the pass returns at once (agents made meanwhile wait
    // for the next pass). No message of its own.
    static void SetupPendingAgents();
    // Sets one agent up: the line "Agent::SetupAgent: Setting up "<name>"" at level 4, its
    // visibility, the visibility callback (called at once), its modules, the script set-up
    // hooks.
    void SetupAgent();
    // Gives "Runtime: Visible" the value of "Scene: Start Visibility" (true when absent) unless
    // the runtime set or a parent has it.
    void InitVisibility();

    // Hides or shows the agent: mbHidden, "Runtime: Visible", the walk animator, and the scene
    // itself for the scene's own agent. A second call with the same value changes nothing.
    void SetVisible(bool visible);
    void Hide(bool hide) { SetVisible(!hide); }
    // SetVisible(!hide) on every agent hanging below start (this agent's node when null), and
    // on theirs, through this agent's own extra nodes; this agent itself is left as it is.
    void HideAttachments(bool hide, Node* start);

    // The agent of that name in any scene, or empty.
    static Ptr<Agent> FindAgent(const Symbol& name);
    // Renames the agent, its node and its scene record. Refused (false, one console line) when
    // the agent's scene has another record of that name.
    bool SetName(const String& name);
    // A joint of the agent's skeleton of that name, else the first node of that name in the
    // forest of the agent's node (its descendants and later siblings with theirs); empty when
    // none.
    Ptr<Node> FindNode(const Symbol& name);

    // The first loadable parent of the runtime set (the scene-level set in normal use); empty
    // when there is none.
    Handle<PropertySet> GetSceneProperties();
    // The loadable parents of the scene-level set.
    void GetClassProperties(Set<Handle<PropertySet>>& out);

    Vector3 GetWorldPosition();
    Quaternion GetWorldRotation();
    Transform GetWorldTransform();

    // Frees the node from the hierarchy without moving anything in the world: nodes of other
    // agents hanging from it move up to its parent (or become roots), its own extra nodes
    // become roots, and it leaves its parent.
    void DetachFromHierarchy();

    // The destroy callbacks (head first, each with the agent), the triggers, the bound script
    // object, the agent's key callbacks; then the agent is destroyed and the pointer emptied.
    // Nothing for an empty pointer or an agent already being deleted.
    static void DeleteAgent(Ptr<Agent>& agent);

    // The scene gives the agent its runtime set: the agent takes a lock on it and drops the one
    // on the set it had.
    void SetRuntimeProperties(const Handle<PropertySet>& props);
    PropertySet* GetRuntimeProperties() const { return mhProps.GetObject(); }
    Handle<PropertySet> GetRuntimePropertiesHandle() const { return mhProps.GetHandle(); }

    const String& GetName() const { return mName; }
    const Symbol& GetNameSymbol() const { return mNameSymbol; }
    Scene* GetScene() const { return mpScene.Get(); }
    Node* GetNode() const { return mpNode.Get(); }
    bool IsHidden() const { return mbHidden; }
    bool IsPending() const { return mSetupState == eSetupPending; }
    const Symbol& GetIntrusiveSetKey() const { return mNameSymbol; }

    // Every live agent in creation order; the pending ones; the name set.
    static LinkedList<Agent, 0>& AllAgents();
    static GuardedList<Agent, 1>& AgentsAwaitingSetup();
    static AgentSet& AgentsByName();
    static int GetAgentCount() { return AllAgents().GetCount(); }

    static void RegisterMetaClass(MetaClassDescription* description);
    static MetaOpResult MetaOperation_ScriptLock(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_ScriptUnlock(void* object, MetaClassDescription* description,
                                                   MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_GetObjectName(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);

    // Called with the agent (Agent*, its description) when it is deleted; owned by the agent.
    Callbacks mOnDestroyCallbacks;
    String mName;
    Symbol mNameSymbol;
    bool mbHidden = false;
    // Created for a record taken over from a referenced scene.
    bool mbReferenced = false;
    Ptr<Node> mpNode;
    Ptr<Scene> mpScene; // counts nothing
    HandleLock<PropertySet> mhProps;
    std::int32_t mScriptObjectCount = 0;

private:
    // Which of the two lists the ListNode<Agent, 1> links are in.
    enum SetupState : std::uint8_t { eSetupPending, eSetupInPass, eSetupDone };

    Agent();

    // The attachment the scene keys ask for, after set-up.
    void AttachFromSceneKeys();
    // Puts the agent into the name set; false when another agent holds the name.
    bool ListByName();
    // Takes the agent out of the name set (if it is there) and lists the next live agent of
    // the name in its place.
    void UnlistByName();

    SetupState mSetupState = eSetupPending;
    bool mbDeleting = false;
};
META_TYPE_NAME(Agent, "class Agent");
