// Opening and closing scenes, the requests scripts queue, the light groups and camera layers.
#include "core/Console.h"
#include "playback/PlaybackController.h"
#include "resources/ObjCacheMgr.h"
#include "scene/LightGroup.h"
#include "scene/LightInstance.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "scene/Trigger.h"

namespace {

// The name of every scene's first light group.
constexpr const char* kDefaultLightGroup = "default";

} // namespace

LinkedList<Scene, 0>& Scene::ActiveScenes() {
    static LinkedList<Scene, 0> sList;
    return sList;
}

// Open and close ------------------------------------------------------------------------------------

void Scene::Open() {
    if (mbActive) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Scene \"%s\" is already active, can't initialize twice!\n",
                   mName.c_str());
        return;
    }
    mbShuttingDown = false;
    if (HandleObjectInfo* record = mpObjectInfo.Get())
        mOwnLock.SetObjectInfo(record);
    AddCameraLayer(mName, 0);

    // The scene's own agent comes first: it carries the keys the others may read.
    if (AgentInfo* own = FindAgentInfo(Symbol(mName)); own != nullptr && !own->mpAgent)
        CreateAgentInternal(own);
    LockReferencedScenes();
    CreateReferencedAgents();
    for (AgentInfo* info = mAgentList.GetHead(); info != nullptr; info = AgentList::Next(info)) {
        if (info->mpAgent || info->IsTransient())
            continue;
        if (!info->mhReferencedScene.IsEmpty() && info->mhReferencedScene.ObjectExists() &&
            info->mhReferencedScene.GetObject() != nullptr)
            continue;
        CreateAgentInternal(info);
    }

    mbActive = true;
    ActiveScenes().AddTail(this);
    SetRenderPriority(mRenderPriority);
    Agent::SetupPendingAgents();
    GetLightGroup(Symbol(kDefaultLightGroup), true);
}

void Scene::DeleteRecordAgent(AgentInfo* info) {
    Agent* agent = info->mpAgent.Get();
    if (agent == nullptr)
        return;
    agent->DetachFromHierarchy();
    info->ReleaseRuntimeProperties(this);
    Agent::DeleteAgent(info->mpAgent);
    info->mpAgent = nullptr;
}

void Scene::Close() {
    mbShuttingDown = true;
    mCameraChangeCallbacks.ClearElements();
    PlaybackController::DeleteUnreferenced();
    mLightGroups.DeleteAll();
    if (mbActive)
        UnlockReferencedScenes();
    RemoveAllReferencedParents();
    DestroyQueuedAgents();

    // Records made while the agents go (a destroy callback creating agents) are not walked, so
    // closing ends; the destructor deletes what they made.
    AgentInfo* last = mAgentList.GetTail();
    for (AgentInfo* info = mAgentList.GetHead(); info != nullptr;) {
        AgentInfo* next = info != last ? AgentList::Next(info) : nullptr;
        if (info->mpAgent) {
            DeleteRecordAgent(info);
            if (info->IsTransient()) {
                mAgentList.Remove(info);
                delete info;
            }
        }
        info = next;
    }
    PropertySet::UpdateModifiedSets();

    ActiveScenes().Remove(this);
    mCameraLayers.DeleteAll();
    mCurrentCamera.Reset();
    if (mbActive)
        mOwnLock.Clear();
    mbPreparedToRender = false;
    mbActive = false;
}

void Scene::RemoveAll() {
    const SceneHooks& hooks = GetSceneHooks();
    if (hooks.mpDeleteAllActingStatuses != nullptr)
        hooks.mpDeleteAllActingStatuses();
    // Both dialog systems: a run queued under the one not switched on must not survive either.
    if (hooks.mpResetDlgs != nullptr)
        hooks.mpResetDlgs();
    if (hooks.mpResetDialogs != nullptr)
        hooks.mpResetDialogs();
    Trigger::ClearAllInside();
    if (hooks.mpStopAllPhysicsMotion != nullptr)
        hooks.mpStopAllPhysicsMotion();
    while (Scene* scene = ActiveScenes().GetHead())
        scene->Close();
}

// Requests ------------------------------------------------------------------------------------------

String& Scene::PendingOpenName() {
    static String sName;
    return sName;
}

String& Scene::PendingOpenCommand() {
    static String sCommand;
    return sCommand;
}

DCArray<Scene::AddSceneInfo>& Scene::PendingAdds() {
    static DCArray<AddSceneInfo> sAdds;
    return sAdds;
}

DCArray<String>& Scene::PendingRemovals() {
    static DCArray<String> sRemovals;
    return sRemovals;
}

void Scene::SetPendingOpen(const String& name, const String& command) {
    PendingOpenName() = name;
    PendingOpenCommand() = command;
}

void Scene::QueueAdd(const String& name, const String& command) {
    DCArray<AddSceneInfo>& adds = PendingAdds();
    for (const AddSceneInfo& queued : adds) {
        if (queued.mSceneName == name)
            return;
    }
    if (AddSceneInfo* added = adds.AddNewElement()) {
        added->mSceneName = name;
        added->mCommand = command;
    }
}

void Scene::CallPreOpenHook(const String& sceneName) {
    const SceneHooks& hooks = GetSceneHooks();
    // An optional hook: a game without it hears nothing of it.
    if (hooks.mpScriptFunctionExists != nullptr && hooks.mpCallScriptFunction != nullptr &&
        hooks.mpScriptFunctionExists(kPreOpenFunctionName))
        hooks.mpCallScriptFunction(kPreOpenFunctionName, sceneName);
    PropertySet::UpdateModifiedSets();
}

// Lights --------------------------------------------------------------------------------

LightGroup* Scene::CreateLightGroup(const Symbol& name) {
    auto* group = new LightGroup();
    if (group == nullptr)
        return nullptr;
    group->mName = name;
    mLightGroups.AddTail(group);
    return group;
}

LightGroup* Scene::GetLightGroup(const Symbol& name, bool create) {
    for (LightGroup* group = mLightGroups.GetHead(); group != nullptr; group = mLightGroups.Next(group)) {
        if (group->mName == name)
            return group;
    }
    return create ? CreateLightGroup(name) : nullptr;
}

void Scene::AddLightInstance(LightInstance* light) {
    if (light != nullptr)
        mLightInstances.AddTail(light);
}

void Scene::RemoveLightInstance(LightInstance* light) {
    if (light == nullptr)
        return;
    mLightInstances.Remove(light);
    // Looked up, never made: a group made only to be left would be empty, and closing deletes
    // the groups before the agents that carry the lights.
    for (const String& name : light->mGroups) {
        if (LightGroup* group = GetLightGroup(Symbol(name), false))
            group->RemoveLight(light);
    }
}
