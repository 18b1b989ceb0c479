// The scene family: opening, adding, creating and removing scenes, what is active, the scene's
// camera and its own agent; the scene's agent records, their start keys, capture and restore,
// and the lists of a scene's agents.
#include "core/Console.h"
#include "core/String.h"
#include "core/math/Quaternion.h"
#include "core/math/Transform.h"
#include "core/math/Vector3.h"
#include "meta/MathTypes.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "motion/WalkBoxes.h"
#include "propertyset/PropertySet.h"
#include "resources/Handle.h"
#include "resources/HandleObjectInfo.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/Selectable.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFileAccess.h"
#include "scriptapi/ScriptFrame.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr const char kSceneExtension[] = "scene";
constexpr const char kDefaultSceneProperties[] = "module_scene.prop";
constexpr const char kRenderPriorityKey[] = "Scene Render Priority";
constexpr const char kWalkBoxesKey[] = "Walk Boxes";
// The capture and restore mode that takes every part of a record.
constexpr std::uint32_t kAllAgentInfo = 0x0FFFFFFF;

String SceneFileName(const ScriptArgs& args, int index) {
    String name = args.Text(index);
    name.SetExtension(kSceneExtension);
    return name;
}

// Text as Lua's "%q" writes it, so a callback argument stays one string literal whatever it
// holds.
String QuotedForLua(const String& text) {
    String quoted("\"");
    for (const char c : text) {
        switch (c) {
        case '"':
        case '\\':
        case '\n':
            quoted.push_back('\\');
            quoted.push_back(c);
            break;
        case '\r':
            quoted.append("\\r");
            break;
        case '\0':
            quoted.append("\\000");
            break;
        default:
            quoted.push_back(c);
        }
    }
    quoted.push_back('"');
    return quoted;
}

// The command an open or add runs once its scene is there: argument 2 (a text), called with
// argument 3 when that is a text too, else with no arguments unless it calls already. Without
// argument 2 an open calls the function named like the scene; an add calls nothing.
String SceneCallbackCommand(const ScriptArgs& args, const String& sceneName, bool callSceneFunction) {
    if (args.Count() < 2) {
        if (!callSceneFunction)
            return String();
        String stem = sceneName;
        stem.RemoveExtension();
        return stem + "()";
    }
    if (!args.IsText(2))
        return String();
    String command = args.Text(2);
    if (args.Count() > 2 && args.IsText(3))
        command += "(" + QuotedForLua(args.Text(3)) + ")";
    else if (command.find('(') == String::npos)
        command += "()";
    return command;
}

void PushSceneObject(lua_State* L, Scene* scene) {
    if (scene == nullptr || ScriptObject::PushForHandle(L, scene->GetHandle(), ScriptObject::SceneHandle) == 0)
        lua_pushnil(L);
}

// The agent's record stays bound to the agent, so no count is held across the push.
void PushAgentObject(lua_State* L, Agent* agent) {
    ScriptObject* object = ScriptApi::GetAgentScriptObject(agent, ScriptObject::AgentObject).Get();
    if (object == nullptr || object->PushTable(L, false) == 0)
        lua_pushnil(L);
}

// The record name an agent argument stands for: a name as it is, an agent object's name, or the
// name of an agent resource's agent (loaded on demand). False for anything else; a handle
// object of another type is reported.
bool ToAgentRecordName(lua_State* L, int index, String& name) {
    const ScriptArgs args(L);
    if (args.IsText(index)) {
        name = args.Text(index);
        return true;
    }
    Ptr<ScriptObject> object = ScriptManager::ToScriptObject(L, index, false);
    if (object == nullptr || object->mpObject == nullptr)
        return false;
    if (object->mpObjectDescription == GetMetaClassDescription<Agent>()) {
        name = static_cast<Agent*>(object->mpObject)->GetName();
        return true;
    }
    if (object->mpObjectDescription == GetMetaClassDescription<HandleObjectInfo>()) {
        auto* record = static_cast<HandleObjectInfo*>(object->mpObject);
        if (record->GetTypeDescription() != GetMetaClassDescription<Agent>()) {
            ScriptObject::ReportTypeMismatch();
            return false;
        }
        if (auto* agent = static_cast<Agent*>(HandleBase(record).GetObject())) {
            name = agent->GetName();
            return true;
        }
    }
    return false;
}

// Whole scenes --------------------------------------------------------------------------------------

int SceneOpen(lua_State* L) {
    const ScriptArgs args(L);
    const String name = SceneFileName(args, 1);
    const String command = SceneCallbackCommand(args, name, true);
    lua_settop(L, 0);
    Scene::CallPreOpenHook(name);
    Scene::SetPendingOpen(name, command);
    return 0;
}

int SceneAdd(lua_State* L) {
    const ScriptArgs args(L);
    const String name = SceneFileName(args, 1);
    const String command = SceneCallbackCommand(args, name, false);
    lua_settop(L, 0);
    Scene::QueueAdd(name, command);
    return 0;
}

int SceneRemove(lua_State* L) {
    const String name = SceneFileName(ScriptArgs(L), 1);
    lua_settop(L, 0);
    Scene::PendingRemovals().AppendElement(name);
    return 0;
}

int SceneRemoveAll(lua_State* L) {
    Scene::RemoveAll();
    return lua_gettop(L);
}

// Writes a new scene file at path holding one record, the scene's own agent. True only when the
// file was written whole.
bool WriteNewScene(const String& path, const String& sceneName, const Handle<PropertySet>& props, bool hidden) {
    MetaStream stream;
    if (!stream.Open(path, MetaStream::eModeWrite))
        return false;
    Scene scene;
    scene.SetName(sceneName);
    Scene::AgentInfo* info = scene.AddAgent(sceneName, props);
    if (info == nullptr) {
        stream.Abandon();
        return false;
    }
    if (hidden) {
        scene.mbHidden = true;
        info->mAgentSceneProps.SetKeyValue<bool>(Symbol(Agent::kStartVisibilityKey), false, true);
    }
    // A half-written scene would replace whatever file had the name.
    if (Meta::PerformSerialize(&scene, GetMetaClassDescription<Scene>(), nullptr, stream) == eMetaOp_Fail ||
        stream.HasFailed()) {
        stream.Abandon();
        return false;
    }
    return stream.Close();
}

int SceneCreate(lua_State* L) {
    const ScriptArgs args(L);
    const String name = args.Text(1);
    Handle<PropertySet> props;
    if (args.Count() >= 2)
        props = ScriptManager::ToHandle<PropertySet>(L, 2);
    else
        props.SetObject(String(kDefaultSceneProperties));
    const bool hidden = args.Count() > 2 && args.Bool(3);
    lua_settop(L, 0);
    if (props.GetObject() == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError,
                   "Unable to find scene agent properties; failed to create %s.\n", name.FileName().c_str());
        lua_pushboolean(L, 0);
        return 1;
    }
    // Where every script writes: the user folder, by the path policy.
    FileSys_Directory* directory = nullptr;
    String diskName;
    const bool placed = ScriptFileAccess::WriteDirectory(L, "SceneCreate", name, &directory, &diskName);
    const bool written = placed && WriteNewScene(directory->GetPath() + diskName, name.FileName(), props, hidden);
    if (written)
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem, "Created \"%s\".\n", name.c_str());
    lua_pushboolean(L, written ? 1 : 0);
    return 1;
}

int ScenePrepareToRender(lua_State* L) {
    const String name = SceneFileName(ScriptArgs(L), 1);
    lua_settop(L, 0);
    if (Scene* scene = Scene::FindActiveScene(name))
        scene->PrepareToRender();
    return 0;
}

int SceneAddReference(lua_State* L) {
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    const Handle<Scene> referenced = ScriptManager::ToHandle<Scene>(L, 2);
    lua_settop(L, 0);
    if (scene != nullptr && referenced.GetObject() != nullptr)
        scene->AddReferencedScene(referenced);
    return 0;
}

int SceneGetReferencedScene(lua_State* L) {
    const ScriptArgs args(L);
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    const int index = args.Int(2);
    lua_settop(L, 0);
    Scene* referenced = nullptr;
    if (scene != nullptr && index >= 0 && index < scene->mReferencedScenes.GetSize())
        referenced = scene->mReferencedScenes[index].GetObject();
    PushSceneObject(L, referenced);
    return 1;
}

int SceneHide(lua_State* L) {
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    const bool hidden = ScriptArgs(L).Bool(2);
    lua_settop(L, 0);
    if (scene != nullptr)
        scene->SetHidden(hidden);
    return 0;
}

int SceneIsHidden(lua_State* L) {
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    lua_settop(L, 0);
    if (scene == nullptr)
        lua_pushnil(L);
    else
        lua_pushboolean(L, scene->IsHidden() ? 1 : 0);
    return 1;
}

int SceneIsActive(lua_State* L) {
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    lua_settop(L, 0);
    lua_pushboolean(L, scene != nullptr && Scene::IsSceneActive(scene->GetName()) ? 1 : 0);
    return 1;
}

int SceneFind(lua_State* L) {
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    lua_settop(L, 0);
    PushSceneObject(L, scene.Get());
    return 1;
}

int SceneGetBottomScene(lua_State* L) {
    PushSceneObject(L, Scene::GetBottomScene());
    return lua_gettop(L);
}

int SceneGetActiveSceneNames(lua_State* L) {
    lua_settop(L, 0);
    std::vector<String> names;
    for (Scene* scene = Scene::ActiveScenes().GetHead(); scene != nullptr; scene = Scene::ActiveScenes().Next(scene))
        names.push_back(scene->GetName());
    return PushTextTable(L, names.data(), static_cast<int>(names.size()));
}

int SceneSetRenderPriority(lua_State* L) {
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    const int priority = ScriptArgs(L).Int(2);
    lua_settop(L, 0);
    Ptr<Agent> agent = scene != nullptr ? scene->GetSceneAgent() : Ptr<Agent>();
    if (PropertySet* props = agent != nullptr ? agent->GetRuntimeProperties() : nullptr)
        props->SetKeyValue<int>(Symbol(kRenderPriorityKey), priority, true);
    return 0;
}

// The scene's key callback hears of the key only when the frame's changes are delivered: the
// scene takes the walk boxes at once too, so the script's next query in this frame walks on them.
int SceneSetWalkBoxes(lua_State* L) {
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    const Handle<WalkBoxes> walkBoxes = ScriptApi::ToResource<WalkBoxes>(L, 2);
    lua_settop(L, 0);
    if (scene == nullptr || ScriptApi::ToLoadedResource(walkBoxes) == nullptr)
        return 0;
    Ptr<Agent> agent = scene->GetSceneAgent();
    if (PropertySet* props = agent != nullptr ? agent->GetRuntimeProperties() : nullptr) {
        props->SetKeyValue<Handle<WalkBoxes>>(Symbol(kWalkBoxesKey), walkBoxes, true);
        scene->SetWalkBoxes(walkBoxes);
    }
    return 0;
}

int SceneGetCamera(lua_State* L) {
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    lua_settop(L, 0);
    Ptr<Agent> camera = scene != nullptr ? scene->GetCamera() : Ptr<Agent>();
    if (camera == nullptr)
        lua_pushnil(L);
    else
        PushAgentObject(L, camera.Get());
    return 1;
}

int SceneAddOnCameraChangeCallback(lua_State* L) {
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    const String function = ScriptArgs(L).Text(2);
    lua_settop(L, 0);
    if (scene != nullptr)
        scene->mCameraChangeCallbacks.AppendElement(function);
    return 0;
}

// Agent records -------------------------------------------------------------------------------------

int SceneAddAgent(lua_State* L) {
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    const String name = ScriptArgs(L).Text(2);
    const Handle<PropertySet> props = ScriptManager::ToHandle<PropertySet>(L, 3);
    const bool allowed = ScriptApi::CheckAgentName(L, "SceneAddAgent", name);
    lua_settop(L, 0);
    if (allowed && scene != nullptr && props.GetObject() != nullptr)
        scene->AddAgent(name, props);
    return 0;
}

int SceneSetAgentStartPosition(lua_State* L) {
    const ScriptArgs args(L);
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    const String name = args.Text(2);
    const Vector3 position(args.Number(3), args.Number(4), args.Number(5));
    lua_settop(L, 0);
    if (Scene::AgentInfo* info = scene != nullptr ? scene->FindAgentInfo(Symbol(name)) : nullptr)
        info->mAgentSceneProps.SetKeyValue(Symbol(Agent::kStartPositionKey), position, true);
    return 0;
}

int SceneSetAgentStartQuaternion(lua_State* L) {
    const ScriptArgs args(L);
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    const String name = args.Text(2);
    Quaternion rotation;
    rotation.x = args.Number(3);
    rotation.y = args.Number(4);
    rotation.z = args.Number(5);
    rotation.w = args.Number(6);
    lua_settop(L, 0);
    if (Scene::AgentInfo* info = scene != nullptr ? scene->FindAgentInfo(Symbol(name)) : nullptr)
        info->mAgentSceneProps.SetKeyValue(Symbol(Agent::kStartRotationKey), rotation, true);
    return 0;
}

int SceneCaptureAgentInfo(lua_State* L) {
    const ScriptArgs args(L);
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 2);
    const int mode = args.Int(3);
    lua_settop(L, 0);
    if (scene != nullptr && agent != nullptr)
        scene->CaptureAgentInfo(agent, mode == 1 || mode == 2 ? static_cast<std::uint32_t>(mode) : kAllAgentInfo);
    return 0;
}

int SceneRestoreAllAgents(lua_State* L) {
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    lua_settop(L, 0);
    if (scene != nullptr)
        scene->RestoreAllAgents(kAllAgentInfo);
    return 0;
}

int SceneGetSceneAgent(lua_State* L) {
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    lua_settop(L, 0);
    if (scene == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    Ptr<Agent> agent = scene->GetSceneAgent();
    if (agent == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError,
                   "Unable to get scene agent for scene named '%s'.\n", scene->GetName().c_str());
        lua_pushnil(L);
        return 1;
    }
    PushAgentObject(L, agent.Get());
    return 1;
}

int SceneGetAgentSceneProps(lua_State* L) {
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    String name;
    const bool named = ToAgentRecordName(L, 2, name);
    lua_settop(L, 0);
    Scene::AgentInfo* info = scene != nullptr && named ? scene->FindAgentInfo(Symbol(name)) : nullptr;
    if (info == nullptr ||
        ScriptObject::PushForHandle(L, info->mAgentSceneProps.GetHandle(), ScriptObject::PropertySetHandle) == 0)
        lua_pushnil(L);
    return 1;
}

int SceneGetAgentScenePropNames(lua_State* L) {
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    String name;
    const bool named = ToAgentRecordName(L, 2, name);
    lua_settop(L, 0);
    Scene::AgentInfo* info = scene != nullptr && named ? scene->FindAgentInfo(Symbol(name)) : nullptr;
    if (info == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    Set<Handle<PropertySet>> parents;
    info->mAgentSceneProps.GetParents(parents, false);
    std::vector<String> names;
    for (const Handle<PropertySet>& parent : parents)
        names.push_back(parent.GetObjectName());
    return PushTextResults(L, names.data(), static_cast<int>(names.size()));
}

int SceneGetAgentNames(lua_State* L) {
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    lua_settop(L, 0);
    if (scene == nullptr)
        return 0;
    std::vector<String> names;
    scene->GetAgentNames(names);
    // Byte order: upper case before lower case.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return PushTextTable(L, names.data(), static_cast<int>(names.size()));
}

int SceneGetAgents(lua_State* L) {
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    lua_settop(L, 0);
    lua_newtable(L);
    if (scene == nullptr)
        return 1;
    int key = 0;
    for (Scene::AgentInfo* info = scene->mAgentList.GetHead(); info != nullptr; info = Scene::AgentList::Next(info)) {
        if (Agent* agent = info->mpAgent.Get()) {
            PushAgentObject(L, agent);
            lua_rawseti(L, -2, ++key);
        }
    }
    return 1;
}

// The game-selectable agents of the scene in the order of the selectables' list; with a camera,
// only the shown ones whose box touches its view.
void PushSelectableAgents(lua_State* L, Scene* scene, Camera* camera) {
    lua_newtable(L);
    if (scene == nullptr)
        return;
    int key = 0;
    LinkedList<Selectable, 0>& selectables = Selectable::AllSelectables();
    for (Selectable* selectable = selectables.GetHead(); selectable != nullptr;
         selectable = selectables.Next(selectable)) {
        Agent* agent = selectable->mpAgent.Get();
        if (agent == nullptr || !selectable->mbGameSelectable || agent->GetScene() != scene)
            continue;
        if (camera != nullptr) {
            Node* node = agent->GetNode();
            if (agent->IsHidden() || node == nullptr ||
                !camera->BoxInFrustum(selectable->mBoundingBox, node->GetGlobalTransform(), Vector3(1.0f, 1.0f, 1.0f)))
                continue;
        }
        PushAgentObject(L, agent);
        lua_rawseti(L, -2, ++key);
    }
}

int SceneGetSelectableAgents(lua_State* L) {
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    lua_settop(L, 0);
    PushSelectableAgents(L, scene.Get(), nullptr);
    return 1;
}

int SceneGetSelectableAgentsInCamera(lua_State* L) {
    Ptr<Scene> scene = ScriptApi::ToScene(L, 1);
    Ptr<Agent> cameraAgent = ScriptApi::ToAgent(L, 2);
    lua_settop(L, 0);
    Node* node = cameraAgent != nullptr ? cameraAgent->GetNode() : nullptr;
    Camera* camera = node != nullptr ? node->GetObjData<Camera>(Symbol(), false) : nullptr;
    if (camera == nullptr) {
        lua_newtable(L);
        return 1;
    }
    PushSelectableAgents(L, scene.Get(), camera);
    return 1;
}

} // namespace

void RegisterSceneFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"SceneOpen", &SceneOpen},
        {"SceneAdd", &SceneAdd},
        {"SceneRemove", &SceneRemove},
        {"SceneRemoveAll", &SceneRemoveAll},
        {"SceneCreate", &SceneCreate},
        {"ScenePrepareToRender", &ScenePrepareToRender},
        {"SceneAddReference", &SceneAddReference},
        {"SceneGetReferencedScene", &SceneGetReferencedScene},
        {"SceneHide", &SceneHide},
        {"SceneIsHidden", &SceneIsHidden},
        {"SceneIsActive", &SceneIsActive},
        {"SceneFind", &SceneFind},
        {"SceneGetBottomScene", &SceneGetBottomScene},
        {"SceneGetActiveSceneNames", &SceneGetActiveSceneNames},
        {"SceneSetRenderPriority", &SceneSetRenderPriority},
        {"SceneSetWalkBoxes", &SceneSetWalkBoxes},
        {"SceneGetCamera", &SceneGetCamera},
        {"SceneAddOnCameraChangeCallback", &SceneAddOnCameraChangeCallback},
        {"SceneAddAgent", &SceneAddAgent},
        {"SceneSetAgentStartPosition", &SceneSetAgentStartPosition},
        {"SceneSetAgentStartQuaternion", &SceneSetAgentStartQuaternion},
        {"SceneCaptureAgentInfo", &SceneCaptureAgentInfo},
        {"SceneRestoreAllAgents", &SceneRestoreAllAgents},
        {"SceneGetSceneAgent", &SceneGetSceneAgent},
        {"SceneGetAgentSceneProps", &SceneGetAgentSceneProps},
        {"SceneGetAgentScenePropNames", &SceneGetAgentScenePropNames},
        {"SceneGetAgentNames", &SceneGetAgentNames},
        {"SceneGetAgents", &SceneGetAgents},
        {"SceneGetSelectableAgents", &SceneGetSelectableAgents},
        {"SceneGetSelectableAgentsInCamera", &SceneGetSelectableAgentsInCamera},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eScene, kFunctions);
}
