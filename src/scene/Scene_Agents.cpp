// A scene's agent records, the agents it makes for them, its referenced scenes and the
// deletion queue.
#include "core/Console.h"
#include "meta/MathTypes.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Scene.h"

#include <algorithm>

namespace {

using SceneList = std::vector<Scene*, StdAllocator<Scene*>>;

// The scene of a handle that is set and whose scene is in memory or loads (on demand).
Scene* ResolveScene(const HandleBase& handle) {
    if (handle.IsEmpty() || !handle.ObjectExists())
        return nullptr;
    return static_cast<Scene*>(handle.GetObject());
}

bool Visited(const SceneList& visited, const Scene* scene) {
    return std::find(visited.begin(), visited.end(), scene) != visited.end();
}

// The keys of the set itself that are not marked removed.
int CountOwnKeys(PropertySet& props) {
    Set<Symbol> keys;
    props.GetKeys(keys, false);
    int count = 0;
    for (const Symbol& key : keys) {
        PropertySet::KeyInfo* info = props.GetKeyInfo(key, false, false);
        if (info != nullptr && !info->IsRemoved())
            ++count;
    }
    return count;
}

// The cached set is no longer kept for good and counts as unused since frame 0, so the cache's
// purge of objects not in use may flush it.
void ReleaseCachedObject(const HandleBase& handle) {
    HandleObjectInfo* record = handle.GetObjectInfo();
    if (record == nullptr || record == ObjCacheMgr::GetNullObjectInfo())
        return;
    record->SetPersistent(false);
    record->mLastUsedFrame = 0;
}

} // namespace

// Records ------------------------------------------------------------------------------------------

Scene::AgentInfo* Scene::FindOrCreateAgentInfo(const String& name, const Handle<PropertySet>& classProps,
                                               const Vector3& position, const Quaternion& rotation, bool transient) {
    const Symbol symbol(name);
    if (AgentInfo* info = FindAgentInfo(symbol)) {
        if (transient) {
            PropertySet& props = info->mAgentSceneProps;
            props.SetKeyValue(Symbol(Agent::kStartPositionKey), position, true);
            props.SetKeyValue(Symbol(Agent::kStartRotationKey), rotation, true);
            props.SetKeyValue(Symbol(Agent::kTransientKey), true, true);
            SetAgentClassProperties(info, classProps);
        }
        return info;
    }
    auto* info = new AgentInfo();
    if (info == nullptr)
        return nullptr;
    PropertySet& props = info->mAgentSceneProps;
    props.SetKeyValue(Symbol(Agent::kStartPositionKey), Vector3(0.0f, 0.0f, 0.0f), true);
    props.SetKeyValue(Symbol(Agent::kStartRotationKey), Quaternion(0.0f, 0.0f, 0.0f, 1.0f), true);
    props.SetKeyValue(Symbol(Agent::kStartVisibilityKey), true, true);
    props.SetKeyValue(Symbol(Agent::kTransientKey), false, true);
    props.SetKeyValue(Symbol(Agent::kAttachedKey), false, true);
    props.SetKeyValue(Symbol(Agent::kAttachAgentKey), String(), true);
    props.SetKeyValue(Symbol(Agent::kAttachNodeKey), Symbol(), true);
    info->mAgentName = name;
    info->mAgentNameSymbol = symbol;
    props.SetKeyValue(Symbol(Agent::kStartPositionKey), position, true);
    props.SetKeyValue(Symbol(Agent::kStartRotationKey), rotation, true);
    props.SetKeyValue(Symbol(Agent::kTransientKey), transient, true);
    SetAgentClassProperties(info, classProps);
    mAgentList.AddTail(info);
    mAgentInfoSet.insert_unique(*info);
    return info;
}

Scene::AgentInfo* Scene::AddAgent(const String& name, const Handle<PropertySet>& classProps) {
    return FindOrCreateAgentInfo(name, classProps, Vector3(0.0f, 0.0f, 0.0f), Quaternion(0.0f, 0.0f, 0.0f, 1.0f),
                                 false);
}

void Scene::SetAgentClassProperties(AgentInfo* info, const Handle<PropertySet>& classProps) {
    if (info == nullptr)
        return;
    PropertySet& props = info->mAgentSceneProps;
    props.ClearParents();
    if (classProps.IsEmpty())
        return;
    PropertySet* classSet = classProps.ObjectExists() ? classProps.GetObject() : nullptr;
    if (classSet == nullptr || !classSet->mPropertyFlags.Test(kPropsClassUsesParents)) {
        props.AddParent(classProps, false);
        return;
    }
    Set<Handle<PropertySet>> parents;
    classSet->GetParents(parents, false);
    for (const Handle<PropertySet>& parent : parents)
        props.AddParent(parent, false);
}

// Agents ---------------------------------------------------------------------------------------------

Ptr<Agent> Scene::CreateAgent(const String& name, const Handle<PropertySet>& classProps, const Vector3& position,
                              const Quaternion& rotation, bool transient) {
    ObjCacheMgr::UpdateLoading();
    AgentInfo* info = FindOrCreateAgentInfo(name, classProps, position, rotation, transient);
    if (info == nullptr)
        return Ptr<Agent>();
    if (info->mpAgent) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "An agent named \"%s\" already exists!\n", name.c_str());
    } else {
        CreateAgentInternal(info);
        if (!mbActive) {
            ConsoleLog(ConsoleLevel::kMessage, nullptr,
                       "WARNING! Agent '%s' was created in Scene '%s', but the scene has not been initialized.  "
                       "Please try not to create agents in uninitialized scenes\n",
                       name.c_str(), mName.c_str());
        }
    }
    // Set-up may delete the agent; the record tells what is left.
    Agent::SetupPendingAgents();
    return info->mpAgent;
}

void Scene::CreateAgentInternal(AgentInfo* info) {
    if (info == nullptr || info->mpAgent)
        return;
    Ptr<Agent> agent = Agent::CreateAgent(info->mAgentName, this);
    if (!agent)
        return;
    info->mpAgent = agent;
    PropertySet& sceneProps = info->mAgentSceneProps;
    sceneProps.mPropertyFlags.Set(kPropsAgentSceneSet);

    // A set kept from an earlier opening carries the agent's state on.
    if (info->mhRuntimeProps.IsEmpty() || !info->mhRuntimeProps.ObjectExists() ||
        info->mhRuntimeProps.GetObject() == nullptr)
        info->mhRuntimeProps = FindOrCreatePropertySet(GetAgentRuntimePropertiesName(*info));
    PropertySet* runtime = info->mhRuntimeProps.GetObject();
    if (runtime != nullptr) {
        runtime->ClearParents();
        runtime->AddParent(sceneProps.GetHandle(), false);
    }
    if (ResolveScene(info->mhReferencedScene) != nullptr) {
        info->AddReferencedParents();
        agent->mbReferenced = true;
    }
    if (runtime != nullptr && ((mSceneFlags & kFlagExcludeFromSaveGames) != 0 || info->IsTransient()))
        runtime->mPropertyFlags.Set(kPropsNotSaved);
    agent->SetRuntimeProperties(info->mhRuntimeProps);

    Vector3 position(0.0f, 0.0f, 0.0f);
    Quaternion rotation(0.0f, 0.0f, 0.0f, 1.0f);
    if (runtime != nullptr) {
        runtime->GetKeyValue(Symbol(Agent::kStartPositionKey), position, true);
        runtime->GetKeyValue(Symbol(Agent::kStartRotationKey), rotation, true);
    }
    if (Node* node = agent->GetNode()) {
        node->mLocalPosition = position;
        node->Invalidate();
        node->mLocalRotation = rotation;
        node->Invalidate();
    }
}

// Referenced scenes ------------------------------------------------------------------------------------

void Scene::ResolveReferencedScenes(const AgentInfo& source, Scene* scene, const Handle<Scene>& handle,
                                    AgentInfo* target, SceneList& visited) {
    // A scene met again (a cycle, or a second path to it) has linked its records already.
    if (!Visited(visited, scene)) {
        visited.push_back(scene);
        AgentInfo* below = scene->FindAgentInfo(source.mAgentNameSymbol);
        for (int i = 0; i < scene->mReferencedScenes.GetSize(); ++i) {
            const Handle<Scene> reference = scene->mReferencedScenes[i].GetHandle();
            if (Scene* referenced = ResolveScene(reference))
                ResolveReferencedScenes(source, referenced, reference, below, visited);
        }
    }
    if (target != nullptr && scene->FindAgentInfo(source.mAgentNameSymbol) != nullptr)
        target->mhReferencedScene = handle;
}

void Scene::CreateReferencedAgents() {
    for (int r = 0; r < mReferencedScenes.GetSize(); ++r) {
        const Handle<Scene> reference = mReferencedScenes[r].GetHandle();
        Scene* referenced = ResolveScene(reference);
        // A scene that names itself gives nothing to take over.
        if (referenced == nullptr || referenced == this)
            continue;
        for (AgentInfo* source = referenced->mAgentList.GetHead(); source != nullptr;
             source = AgentList::Next(source)) {
            SceneList visited;
            ResolveReferencedScenes(*source, this, GetHandle(), nullptr, visited);
            AgentInfo* info = FindAgentInfo(source->mAgentNameSymbol);
            if (info == nullptr) {
                info = new AgentInfo();
                if (info == nullptr)
                    return;
                info->mAgentName = source->mAgentName;
                info->mAgentNameSymbol = source->mAgentNameSymbol;
                info->mhReferencedScene = reference;
                mAgentList.AddTail(info);
                mAgentInfoSet.insert_unique(*info);
            }
            if (info->mpAgent) {
                ConsoleLog(ConsoleLevel::kMessage, nullptr,
                           "Scene::CreateReferencedAgents: An agent named \"%s\" already exists\n",
                           source->mAgentName.c_str());
                ConsoleLog(ConsoleLevel::kMessage, nullptr,
                           "Scene::CreateReferencedAgents: Can't create referenced agent.\n");
                continue;
            }
            if (ResolveScene(info->mhReferencedScene) == nullptr)
                info->mhReferencedScene = reference;
            CreateAgentInternal(info);
        }
    }
}

void Scene::AgentInfo::AddReferencedParents() {
    SceneList visited;
    AgentInfo* child = this;
    while (Scene* scene = ResolveScene(child->mhReferencedScene)) {
        if (Visited(visited, scene))
            break;
        visited.push_back(scene);
        AgentInfo* parent = scene->FindAgentInfo(child->mAgentNameSymbol);
        if (parent == nullptr || parent == child)
            break;
        child->mAgentSceneProps.AddParent(parent->mAgentSceneProps.GetHandle(), false);
        child = parent;
    }
}

void Scene::AgentInfo::RemoveReferencedParents() {
    // Down the chain first, each record once, then each record loses its inherited parents.
    SceneList visited;
    std::vector<AgentInfo*, StdAllocator<AgentInfo*>> chain{this};
    AgentInfo* child = this;
    while (Scene* scene = ResolveScene(child->mhReferencedScene)) {
        if (Visited(visited, scene))
            break;
        visited.push_back(scene);
        AgentInfo* parent = scene->FindAgentInfo(child->mAgentNameSymbol);
        if (parent == nullptr || parent == child)
            break;
        chain.push_back(parent);
        child = parent;
    }
    for (std::size_t i = chain.size(); i-- > 0;) {
        PropertySet& props = chain[i]->mAgentSceneProps;
        const PropertySet* inherited = i + 1 < chain.size() ? &chain[i + 1]->mAgentSceneProps : nullptr;
        Set<Handle<PropertySet>> parents;
        props.GetParents(parents, false);
        for (const Handle<PropertySet>& parent : parents) {
            const PropertySet* set = parent.IsLoaded() ? parent.GetObject() : nullptr;
            if (set != nullptr && (set == inherited || set->mPropertyFlags.Test(kPropsAgentSceneSet)))
                props.RemoveParent(parent, 0);
        }
    }
}

void Scene::RemoveAllReferencedParents() {
    for (AgentInfo* info = mAgentList.GetHead(); info != nullptr; info = AgentList::Next(info)) {
        if (ResolveScene(info->mhReferencedScene) != nullptr)
            info->RemoveReferencedParents();
    }
}

void Scene::AddReferencedScene(const Handle<Scene>& scene) {
    if (scene.IsEmpty() || !scene.ObjectExists())
        return;
    for (const HandleLock<Scene>& existing : mReferencedScenes) {
        if (existing.GetObjectInfo() == scene.GetObjectInfo())
            return;
    }
    if (!mReferencedScenes.AppendElement(HandleLock<Scene>(scene)))
        return;
    if (mbActive)
        mReachableLocks.emplace_back(scene);
    CreateReferencedAgents();
}

void Scene::LockReferencedScenes() {
    // Each scene is locked once, however many paths lead to it: a cycle ends.
    SceneList visited{this};
    SceneList pending{this};
    while (!pending.empty()) {
        Scene* scene = pending.back();
        pending.pop_back();
        for (int i = 0; i < scene->mReferencedScenes.GetSize(); ++i) {
            const Handle<Scene> reference = scene->mReferencedScenes[i].GetHandle();
            if (reference.IsEmpty() || !reference.ObjectExists())
                continue;
            mReachableLocks.emplace_back(reference);
            Scene* referenced = reference.GetObject();
            if (referenced != nullptr && !Visited(visited, referenced)) {
                visited.push_back(referenced);
                pending.push_back(referenced);
            }
        }
    }
}

void Scene::UnlockReferencedScenes() {
    mReachableLocks.clear();
}

// Deletion --------------------------------------------------------------------------------------------

void Scene::QueueAgentForDeletion(const Ptr<Agent>& agent) {
    if (mbShuttingDown) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Unable to delete agent; scene is shutting down.\n");
        return;
    }
    if (agent)
        mAgentsToDelete.emplace_back(agent.Get());
}

void Scene::DestroyQueuedAgents() {
    // Deleting may queue more (destroy callbacks); those are carried out in this pass too.
    for (std::size_t i = 0; i < mAgentsToDelete.size(); ++i) {
        Agent* agent = std::exchange(mAgentsToDelete[i], WeakPtr<Agent>()).Get();
        if (agent == nullptr)
            continue; // deleted already
        AgentInfo* info = FindAgentInfo(agent->GetNameSymbol());
        if (info == nullptr || info->mpAgent.Get() != agent)
            continue;
        mAgentList.Remove(info);
        DeleteRecordAgent(info);
        delete info;
    }
    mAgentsToDelete.clear();
}

// Runtime sets --------------------------------------------------------------------------------------------

void Scene::AgentInfo::ReleaseRuntimeProperties(Scene* scene) {
    PropertySet* runtime = mhRuntimeProps.IsEmpty() ? nullptr : mhRuntimeProps.GetObject();
    const bool transient = IsTransient();
    if (runtime != nullptr && transient)
        runtime->ClearKeys(true);

    bool release = transient || (scene != nullptr && (scene->mSceneFlags & kFlagExcludeFromSaveGames) != 0);
    if (!release && runtime != nullptr) {
        if (CountOwnKeys(*runtime) == 0) {
            release = true;
        } else {
            runtime->PruneKeysEqualToParents();
            bool visible = false;
            bool startVisible = false;
            release =
                CountOwnKeys(*runtime) == 1 && runtime->GetKeyValue(Symbol(Agent::kRuntimeVisibleKey), visible, true) &&
                runtime->GetKeyValue(Symbol(Agent::kStartVisibilityKey), startVisible, true) && visible == startVisible;
        }
    }
    if (runtime != nullptr)
        runtime->ClearParents();
    if (release) {
        ReleaseCachedObject(mhRuntimeProps);
        // A transient agent's set, emptied above, is of no use to anyone once the agent is gone:
        // it leaves the cache when nothing else holds it, so agents made and destroyed by the
        // thousand leave no sets behind.
        HandleObjectInfo* record = mhRuntimeProps.GetObjectInfo();
        if (transient && record != nullptr && record != ObjCacheMgr::GetNullObjectInfo())
            record->SetFlushWhenUnreferenced();
        mhRuntimeProps.Clear();
    }
}
