// Lookups of records and active scenes; capturing, restoring, renaming and reordering records.
#include "meta/MathTypes.h"
#include "resources/ObjCacheMgr.h"
#include "scene/Node.h"
#include "scene/Scene.h"

// Lookups --------------------------------------------------------------------------------------------

Handle<PropertySet> Scene::GetAgentSceneProperties(const String& name) {
    AgentInfo* info = FindAgentInfo(Symbol(name));
    return info != nullptr ? info->mAgentSceneProps.GetHandle() : Handle<PropertySet>();
}

Handle<PropertySet> Scene::GetAgentRuntimeProperties(const String& name) {
    AgentInfo* info = FindAgentInfo(Symbol(name));
    return info != nullptr ? info->mhRuntimeProps : Handle<PropertySet>();
}

Scene* Scene::GetBottomScene() {
    for (Scene* scene = ActiveScenes().GetHead(); scene != nullptr; scene = ActiveScenes().Next(scene)) {
        if (!scene->mbHidden)
            return scene;
    }
    return nullptr;
}

String Scene::GetBottomSceneName() {
    Scene* scene = GetBottomScene();
    return scene != nullptr ? scene->mName : String();
}

Scene* Scene::FindActiveScene(const String& name) {
    for (Scene* scene = ActiveScenes().GetHead(); scene != nullptr; scene = ActiveScenes().Next(scene)) {
        if (scene->mName.EqualsNoCase(name))
            return scene;
    }
    return nullptr;
}

// Capture and restore ----------------------------------------------------------------------------

void Scene::CaptureAgentInfo(const Ptr<Agent>& agent, std::uint32_t flags) {
    if (!agent)
        return;
    AgentInfo* info = FindAgentInfo(Symbol(agent->GetName()));
    if (info == nullptr)
        return;
    PropertySet& props = info->mAgentSceneProps;
    Node* node = agent->GetNode();
    if ((flags & kAgentInfoPlacement) != 0 && node != nullptr) {
        for (const char* key : {Agent::kStartPositionKey, Agent::kStartRotationKey, Agent::kAttachedKey,
                                Agent::kAttachAgentKey, Agent::kAttachNodeKey})
            props.MakeKeyLocal(Symbol(key));
        props.SetKeyValue(Symbol(Agent::kStartPositionKey), node->mLocalPosition, true);
        props.SetKeyValue(Symbol(Agent::kStartRotationKey), node->mLocalRotation, true);
        Node* parent = node->mpParent;
        props.SetKeyValue(Symbol(Agent::kAttachedKey), parent != nullptr, true);
        if (parent != nullptr) {
            const Ptr<Agent> parentAgent = parent->GetAgent();
            props.SetKeyValue(Symbol(Agent::kAttachAgentKey), parentAgent ? parentAgent->GetName() : String(), true);
            props.SetKeyValue(Symbol(Agent::kAttachNodeKey), parent->mName, true);
        }
    }
    if ((flags & kAgentInfoVisibility) != 0) {
        props.MakeKeyLocal(Symbol(Agent::kStartVisibilityKey));
        props.SetKeyValue(Symbol(Agent::kStartVisibilityKey), !agent->IsHidden(), true);
    }
}

void Scene::RestoreAgent(const Ptr<Agent>& agent, std::uint32_t flags) {
    if (!agent)
        return;
    AgentInfo* info = FindAgentInfo(Symbol(agent->GetName()));
    if (info == nullptr)
        return;
    PropertySet* runtime = info->mhRuntimeProps.GetObject();
    if (runtime == nullptr)
        return;
    Node* node = agent->GetNode();
    if ((flags & kAgentInfoPlacement) != 0 && node != nullptr) {
        Vector3 position;
        Quaternion rotation;
        runtime->GetKeyValue(Symbol(Agent::kStartPositionKey), position, true);
        runtime->GetKeyValue(Symbol(Agent::kStartRotationKey), rotation, true);
        node->mLocalPosition = position;
        node->Invalidate();
        node->mLocalRotation = rotation;
        node->Invalidate();
        bool attached = false;
        runtime->GetKeyValue(Symbol(Agent::kAttachedKey), attached, true);
        if (attached) {
            String targetName;
            runtime->GetKeyValue(Symbol(Agent::kAttachAgentKey), targetName, true);
            if (const Ptr<Agent> target = Agent::FindAgent(Symbol(targetName))) {
                Symbol nodeName;
                runtime->GetKeyValue(Symbol(Agent::kAttachNodeKey), nodeName, true);
                if (const Ptr<Node> parent = target->FindNode(nodeName))
                    node->AttachTo(parent.Get(), false);
            }
        }
    }
    if ((flags & kAgentInfoVisibility) != 0) {
        bool visible = true;
        runtime->GetKeyValue(Symbol(Agent::kStartVisibilityKey), visible, true);
        agent->SetVisible(visible);
    }
}

void Scene::RestoreAllAgents(std::uint32_t flags) {
    for (AgentInfo* info = mAgentList.GetHead(); info != nullptr; info = AgentList::Next(info)) {
        if (info->mpAgent)
            RestoreAgent(info->mpAgent, flags);
    }
}

// Rename and reorder -----------------------------------------------------------------------------

void Scene::RenameAgent(const Ptr<Agent>& agent, const String& newName) {
    if (!agent || !agent->SetName(newName))
        return;
    AgentInfo* info = FindAgentInfo(Symbol(agent->GetName()));
    if (info == nullptr)
        return;
    if (HandleObjectInfo* record = info->mAgentSceneProps.GetHandle().GetObjectInfo())
        record->SetObjectName(GetAgentScenePropertiesName(*info));
    if (!info->mhRuntimeProps.IsEmpty()) {
        if (ObjCacheMgr* cache = ObjCacheMgr::Get())
            cache->RenameCachedObject(info->mhRuntimeProps.GetObjectName(), GetAgentRuntimePropertiesName(*info));
    }
    Node* node = agent->GetNode();
    if (node == nullptr)
        return;
    for (Node* child = node->mpFirstChild; child != nullptr; child = child->mpNextSibling) {
        const Ptr<Agent> hanging = child->GetAgent();
        if (!hanging || hanging.Get() == agent.Get())
            continue;
        // An agent of another scene hanging here has no record in this one.
        AgentInfo* hangingInfo = FindAgentInfo(Symbol(hanging->GetName()));
        if (hangingInfo == nullptr)
            continue;
        hangingInfo->mAgentSceneProps.SetKeyValue(Symbol(Agent::kAttachAgentKey), newName, true);
        hangingInfo->mAgentSceneProps.SetKeyValue(Symbol(Agent::kAttachNodeKey), node->mName, true);
    }
}

void Scene::MoveAgentBefore(const String& name, const String& before) {
    AgentInfo* moved = FindAgentInfo(Symbol(name));
    if (moved == nullptr)
        return;
    AgentInfo* target = mAgentList.GetHead();
    while (target != nullptr && target->mAgentName != before)
        target = AgentList::Next(target);
    if (target == nullptr || target == moved)
        return;
    mAgentList.Remove(moved);
    mAgentList.Insert(target, moved);
}
