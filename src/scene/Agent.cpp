#include "scene/Agent.h"

#include "core/Console.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/Method1.h"
#include "scene/AgentModules.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "scene/Trigger.h"

namespace {

MemoryPool& AgentPool() {
    return GetClassPool<Agent, kAgentPool>();
}

// Made by CreateAgent only: the description makes and frees nothing.
constexpr MetaTypedEntries kNoTypedEntries{};

// Live agents outside the name set (a name an older live agent holds); while there are none,
// nobody needs to be listed when a name comes free.
int gUnlistedCount = 0;

// The set-up pass: its guard, its list of agents set up (through the links of
// AgentsAwaitingSetup) and the agent whose set-up runs, cleared if that agent is deleted.
bool gSetupPassRunning = false;
Agent* gpAgentInSetup = nullptr;

LinkedList<Agent, 1>& SetupPassList() {
    static LinkedList<Agent, 1> sList;
    return sList;
}

} // namespace

LinkedList<Agent, 0>& Agent::AllAgents() {
    static LinkedList<Agent, 0> sList;
    return sList;
}

GuardedList<Agent, 1>& Agent::AgentsAwaitingSetup() {
    static GuardedList<Agent, 1> sList;
    return sList;
}

Agent::AgentSet& Agent::AgentsByName() {
    // Never destroyed: emptying the set at exit would write into agents whose pool is gone.
    static AgentSet& sSet = *new AgentSet();
    return sSet;
}

void* Agent::operator new(std::size_t) noexcept {
    return AgentPool().Alloc(sizeof(Agent), "Agent");
}

void Agent::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        AgentPool().Free(memory);
}

// Life ------------------------------------------------------------------------------------------------

Agent::Agent() {
    AllAgents().AddTail(this);
    AgentsAwaitingSetup().AddTail(this);
}

Ptr<Agent> Agent::CreateAgent(const String& name, Scene* scene) {
    auto* agent = new Agent();
    if (agent == nullptr)
        return Ptr<Agent>();
    agent->mName = name;
    agent->mNameSymbol = Symbol(name);
    agent->mpScene = scene;
    agent->mpNode = Node::Create();
    if (Node* own = agent->mpNode.Get()) {
        own->SetAgent(agent);
        own->mName = agent->mNameSymbol;
    }
    if (!agent->ListByName())
        ++gUnlistedCount;
    return Ptr<Agent>(agent);
}

Agent::~Agent() {
    if (gpAgentInSetup == this)
        gpAgentInSetup = nullptr;
    // The module records die with the agent, while it is still whole.
    if (Node* own = mpNode.Get())
        own->DeleteObjData();

    AllAgents().Remove(this);
    if (mSetupState == eSetupPending)
        AgentsAwaitingSetup().Remove(this);
    else if (mSetupState == eSetupInPass)
        SetupPassList().Remove(this);

    SetRuntimeProperties(Handle<PropertySet>());
    mpScene = nullptr;
    // Other references may keep the node; it must not point at a dead agent.
    if (Node* own = mpNode.Get()) {
        if (own->mpAgent == this)
            own->SetAgent(nullptr);
    }
    mpNode = nullptr;

    mOnDestroyCallbacks.Clear();
    if (is_linked())
        UnlistByName();
    else
        --gUnlistedCount;
}

void Agent::DeleteAgent(Ptr<Agent>& pointer) {
    Agent* agent = pointer.Get();
    if (agent == nullptr || agent->mbDeleting)
        return;
    agent->mbDeleting = true;
    agent->mOnDestroyCallbacks.Call(agent, GetMetaClassDescription<Agent>());
    Trigger::RemoveAgentFromAll(agent);
    if (agent->mScriptObjectCount > 0) {
        if (auto release = GetSceneHooks().mpReleaseScriptObject)
            release(agent);
    }
    if (PropertySet* props = agent->GetRuntimeProperties())
        props->RemoveCallbacksForOwner(agent);
    // The record outlives the agent; its pointer must not.
    if (Scene* scene = agent->GetScene()) {
        Scene::AgentInfo* info = scene->FindAgentInfo(agent->mNameSymbol);
        if (info != nullptr && info->mpAgent.Get() == agent)
            info->mpAgent = nullptr;
    }
    pointer = nullptr;
    delete agent;
}

void Agent::SetRuntimeProperties(const Handle<PropertySet>& props) {
    // The lock takes the new record before it lets go of the old one.
    mhProps = props;
}

// Names -----------------------------------------------------------------------------------------------

bool Agent::ListByName() {
    return AgentsByName().insert_unique(*this).second;
}

void Agent::UnlistByName() {
    if (!is_linked())
        return;
    AgentsByName().erase(AgentsByName().iterator_to(*this));
    if (gUnlistedCount <= 0)
        return;
    // The oldest live agent of the name takes its place.
    for (Agent* agent = AllAgents().GetHead(); agent != nullptr; agent = AllAgents().Next(agent)) {
        if (agent != this && !agent->is_linked() && !agent->mbDeleting && agent->mNameSymbol == mNameSymbol) {
            if (agent->ListByName())
                --gUnlistedCount;
            return;
        }
    }
}

Ptr<Agent> Agent::FindAgent(const Symbol& name) {
    auto found = AgentsByName().find(name);
    return found != AgentsByName().end() ? Ptr<Agent>(&*found) : Ptr<Agent>();
}

bool Agent::SetName(const String& name) {
    const Symbol newSymbol(name);
    Scene* scene = GetScene();
    Scene::AgentInfo* info = scene != nullptr ? scene->FindAgentInfo(mNameSymbol) : nullptr;
    if (newSymbol == mNameSymbol) {
        // Only the spelling changes: every set keeps its order and its members.
        if (info != nullptr)
            info->mAgentName = name;
        mName = name;
        return true;
    }
    if (scene != nullptr) {
        // A second record of one name would be lost to every lookup by name.
        Scene::AgentInfo* holder = scene->FindAgentInfo(newSymbol);
        if (holder != nullptr && holder != info) {
            ConsoleLog(ConsoleLevel::kMessage, nullptr,
                       "Agent::SetName: scene \"%s\" already has an agent named \"%s\"; \"%s\" keeps its name\n",
                       scene->GetName().c_str(), name.c_str(), mName.c_str());
            return false;
        }
        if (info != nullptr)
            scene->mAgentInfoSet.erase(scene->mAgentInfoSet.iterator_to(*info));
    }
    const bool wasListed = is_linked();
    if (wasListed)
        UnlistByName();
    else
        --gUnlistedCount;

    if (info != nullptr) {
        info->mAgentName = name;
        info->mAgentNameSymbol = newSymbol;
    }
    mName = name;
    mNameSymbol = newSymbol;
    if (Node* own = mpNode.Get())
        own->mName = newSymbol;

    if (!ListByName())
        ++gUnlistedCount;
    if (info != nullptr)
        scene->mAgentInfoSet.insert_unique(*info);
    return true;
}

// Nodes -----------------------------------------------------------------------------------------------

Ptr<Node> Agent::FindNode(const Symbol& name) {
    if (auto findJoint = GetSceneHooks().mpFindSkeletonNode) {
        if (Node* joint = findJoint(this, name))
            return Ptr<Node>(joint);
    }
    Node* own = mpNode.Get();
    return Ptr<Node>(own != nullptr ? own->FindInForest(name) : nullptr);
}

Vector3 Agent::GetWorldPosition() {
    return GetWorldTransform().mTrans;
}

Quaternion Agent::GetWorldRotation() {
    return GetWorldTransform().mRot;
}

Transform Agent::GetWorldTransform() {
    Node* own = mpNode.Get();
    return own != nullptr ? own->GetGlobalTransform() : Transform();
}

void Agent::DetachFromHierarchy() {
    Node* own = mpNode.Get();
    if (own == nullptr)
        return;
    while (Node* child = own->mpFirstChild) {
        // Each turn takes the first child away from the node, so the loop ends.
        if (own->mpParent != nullptr && child->mpAgent != this && child->AttachTo(own->mpParent, true))
            continue;
        child->Detach(true);
    }
    own->Detach(true);
}

// Properties -------------------------------------------------------------------------------------------

Handle<PropertySet> Agent::GetSceneProperties() {
    PropertySet* props = GetRuntimeProperties();
    if (props == nullptr)
        return Handle<PropertySet>();
    Set<Handle<PropertySet>> parents;
    props->GetParents(parents, false);
    return parents.empty() ? Handle<PropertySet>() : *parents.begin();
}

void Agent::GetClassProperties(Set<Handle<PropertySet>>& out) {
    if (PropertySet* sceneProps = GetSceneProperties().GetObject())
        sceneProps->GetParents(out, false);
}

// Visibility ------------------------------------------------------------------------------------------

void Agent::InitVisibility() {
    PropertySet* props = GetRuntimeProperties();
    if (props == nullptr || props->ExistKey(Symbol(kRuntimeVisibleKey), true))
        return;
    bool visible = true;
    props->GetKeyValue(Symbol(kStartVisibilityKey), visible, true);
    props->SetKeyValue(Symbol(kRuntimeVisibleKey), visible, true);
}

void Agent::SetVisible(bool visible) {
    // Also ends the call the key callback makes for the key written below.
    if (mbHidden == !visible)
        return;
    mbHidden = !visible;
    if (PropertySet* props = GetRuntimeProperties())
        props->SetKeyValue(Symbol(kRuntimeVisibleKey), visible, true);
    if (auto tell = GetSceneHooks().mpSetWalkAnimatorHidden)
        tell(this, mbHidden);
    if (Scene* scene = GetScene()) {
        if (scene->GetSceneAgent().Get() == this)
            scene->SetHidden(!visible);
    }
}

void Agent::HideAttachments(bool hide, Node* start) {
    if (start == nullptr)
        start = mpNode.Get();
    if (start == nullptr)
        return;
    for (Node* child = start->mpFirstChild; child != nullptr; child = child->mpNextSibling) {
        Agent* owner = child->mpAgent;
        if (owner == nullptr)
            continue;
        if (owner != this) {
            owner->SetVisible(!hide);
            owner->HideAttachments(hide, nullptr);
        } else {
            HideAttachments(hide, child);
        }
    }
}

// Set-up ------------------------------------------------------------------------------------------------

void Agent::SetupAgent() {
    ConsoleLog(ConsoleLevel::kDebug, nullptr, "Agent::SetupAgent: Setting up \"%s\"\n", mName.c_str());
    InitVisibility();
    if (PropertySet* props = GetRuntimeProperties()) {
        props->AddKeyCallback(Symbol(kRuntimeVisibleKey), new Method1<Agent, bool>(this, &Agent::SetVisible));
        props->CallCallbacksForOwner(this);
    }
    Ptr<Agent> self(this);
    AttachAgentModules(self);
    if (auto callHooks = GetSceneHooks().mpCallSetupAgentHooks)
        callHooks(this);
}

void Agent::AttachFromSceneKeys() {
    PropertySet* sceneProps = GetSceneProperties().GetObject();
    if (sceneProps == nullptr)
        return;
    bool transient = false;
    if (sceneProps->GetKeyValue(Symbol(kTransientKey), transient, true) && transient)
        return;
    bool attached = false;
    if (!sceneProps->GetKeyValue(Symbol(kAttachedKey), attached, true) || !attached)
        return;
    String agentName;
    sceneProps->GetKeyValue(Symbol(kAttachAgentKey), agentName, true);
    Symbol nodeName;
    sceneProps->GetKeyValue(Symbol(kAttachNodeKey), nodeName, true);

    Ptr<Agent> target = FindAgent(Symbol(agentName));
    Ptr<Node> targetNode = target ? target->FindNode(nodeName) : Ptr<Node>();
    if (targetNode.Get() == mpNode.Get() && targetNode) {
        sceneProps->SetKeyValue(Symbol(kAttachAgentKey), String(), true);
        sceneProps->SetKeyValue(Symbol(kAttachNodeKey), Symbol(), true);
        return;
    }
    if (!targetNode || mpNode.Get() == nullptr)
        return;
    if (!mpNode->AttachTo(targetNode.Get(), false)) {
        // Scene data that hangs agents from each other in a loop.
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Agent \"%s\" cannot attach to \"%s\": it would hang from itself\n",
                   mName.c_str(), agentName.c_str());
    }
}

void Agent::SetupPendingAgents() {
    GuardedList<Agent, 1>& pending = AgentsAwaitingSetup();
    if (gSetupPassRunning || pending.IsEmpty())
        return;
    gSetupPassRunning = true;

    pending.ForEach([](Agent* agent) { agent->InitVisibility(); });

    LinkedList<Agent, 1>& done = SetupPassList();
    pending.ForEach([&](Agent* agent) {
        Scene* scene = agent->GetScene();
        if (scene == nullptr || !scene->IsActive())
            return;
        gpAgentInSetup = agent;
        agent->SetupAgent();
        // Deleted by its own set-up (a hook): the destructor took it off the list.
        if (gpAgentInSetup != agent)
            return;
        gpAgentInSetup = nullptr;
        pending.Remove(agent);
        agent->mSetupState = eSetupInPass;
        done.AddTail(agent);
    });

    while (Agent* agent = done.RemoveHead()) {
        agent->mSetupState = eSetupDone;
        agent->AttachFromSceneKeys();
    }

    if (auto apply = GetSceneHooks().mpApplyPendingAgentStates)
        apply();
    PropertySet::UpdateModifiedSets();
    gSetupPassRunning = false;
}

// Description ----------------------------------------------------------------------------------------------

void Agent::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Agent> b(description);
    b.TypedEntries(&kNoTypedEntries);
    b.Member<&Agent::mName>("mName");
    b.Member<&Agent::mbHidden>("mbHidden");
    b.Member<&Agent::mpNode>("mpNode");
    b.Member<&Agent::mpScene>("mpScene");
    b.Member<&Agent::mhProps>("mhProps");
    b.Operation<eMetaOpScriptLock>(&MetaOperation_ScriptLock);
    b.Operation<eMetaOpScriptUnlock>(&MetaOperation_ScriptUnlock);
    b.Operation<eMetaOpGetObjectName>(&MetaOperation_GetObjectName);
}

MetaOpResult Agent::MetaOperation_ScriptLock(void* object, MetaClassDescription*, MetaMemberDescription*, void*) {
    if (object == nullptr)
        return eMetaOp_Fail;
    ++static_cast<Agent*>(object)->mScriptObjectCount;
    return eMetaOp_Succeed;
}

MetaOpResult Agent::MetaOperation_ScriptUnlock(void* object, MetaClassDescription*, MetaMemberDescription*, void*) {
    if (object == nullptr)
        return eMetaOp_Fail;
    --static_cast<Agent*>(object)->mScriptObjectCount;
    return eMetaOp_Succeed;
}

MetaOpResult Agent::MetaOperation_GetObjectName(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                void* userData) {
    auto* text = static_cast<String*>(userData);
    if (object == nullptr || text == nullptr)
        return eMetaOp_Fail;
    *text = String("Agent: ") + static_cast<Agent*>(object)->mName;
    return eMetaOp_Succeed;
}
