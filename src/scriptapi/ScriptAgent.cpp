// The agent family: creating, copying, finding, naming, restoring and destroying agents; the
// family's other members live in the ScriptAgent*.cpp files beside this one.
#include "animation/Skeleton.h"
#include "animation/SkeletonInstance.h"
#include "core/Console.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleObjectInfo.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "script/LUAFunction.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "scriptapi/ScriptAgentCommon.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <cstdint>
#include <cstdio>

using namespace ScriptAgentCalls;

namespace {

// AgentRestore without a mode: every restore bit.
constexpr std::uint32_t kAgentRestoreAll = 0x0FFFFFFF;
// mPropertyFlags bit of a record's scene-level set: never a class set to create from.
constexpr std::uint32_t kAgentSceneSetFlag = Scene::kPropsAgentSceneSet;
// A chosen set counts as existing with any of these record flags (its file was found or it
// was loaded once).
constexpr std::uint32_t kAgentSetExistsMask =
    HandleObjectInfo::kFlagLocated | HandleObjectInfo::kFlagLoaded | HandleObjectInfo::kFlagUnloaded;

void LogCreateFailure(const String& name) {
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError, "Unable to create agent \"%s\"\n", name.c_str());
}

// The name base + n for the first n from 1 that no agent has.
String MakeUniqueAgentName(const String& base) {
    for (int n = 1;; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", n);
        String name = base;
        name += number;
        if (!Agent::FindAgent(Symbol(name)))
            return name;
    }
}

bool IsAgentClassSet(const Handle<PropertySet>& handle) {
    const PropertySet* set = handle.GetObject();
    return set != nullptr && !set->mPropertyFlags.Test(kAgentSceneSetFlag);
}

// The class set a copy is made from (empty when there is none): a referenced agent's record
// inherits scene-level sets of other scenes, which are skipped.
Handle<PropertySet> ChooseDuplicateClassSet(Agent* source) {
    Set<Handle<PropertySet>> classSets;
    source->GetClassProperties(classSets);
    if (classSets.empty())
        return Handle<PropertySet>();
    if (!source->mbReferenced)
        return *classSets.begin();
    if (PropertySet* first = classSets.begin()->GetObject()) {
        Set<Handle<PropertySet>> parents;
        first->GetParents(parents, false);
        classSets.insert(parents.begin(), parents.end());
    }
    for (const Handle<PropertySet>& candidate : classSets) {
        if (IsAgentClassSet(candidate))
            return candidate;
    }
    return Handle<PropertySet>();
}

bool DuplicateSetExists(const Handle<PropertySet>& handle) {
    HandleObjectInfo* record = handle.GetObjectInfo();
    if (record == nullptr)
        return false;
    if (record->GetObject() != nullptr || record->TestFlags(kAgentSetExistsMask))
        return true;
    return !record->HasFailed() && record->Locate();
}

// Copies source into its scene under name (none: a unique name made from the source's) with
// its scene keys, class sets and place in the hierarchy; with children, also every agent
// hanging from source's own node, each hung from that node too. The copy's name, or empty on
// failure (copies made before the failure stay).
String DuplicateAgent(Agent* source, const String* name, bool withChildren) {
    Scene* scene = source != nullptr ? source->GetScene() : nullptr;
    Node* sourceNode = source != nullptr ? source->GetNode() : nullptr;
    if (scene == nullptr || sourceNode == nullptr)
        return String();
    const String copyName = name != nullptr ? *name : MakeUniqueAgentName(source->GetName());
    const Handle<PropertySet> classSet = ChooseDuplicateClassSet(source);
    if (!DuplicateSetExists(classSet))
        return String();
    const Transform world = sourceNode->GetGlobalTransform();
    const Ptr<Agent> copy = scene->CreateAgent(copyName, classSet, world.mTrans, world.mRot, false);
    if (!copy)
        return String();

    PropertySet* copyScene = copy->GetSceneProperties().GetObject();
    if (copyScene != nullptr) {
        if (PropertySet* sourceScene = source->GetSceneProperties().GetObject())
            copyScene->ImportKeyValues(sourceScene, false, false, Handle<PropertySet>());
        Set<Handle<PropertySet>> classSets;
        source->GetClassProperties(classSets);
        for (const Handle<PropertySet>& other : classSets) {
            if (other.EqualTo(classSet) || !IsAgentClassSet(other) || copyScene->IsParent(other, true))
                continue;
            copyScene->AddParent(other, false);
        }
    }
    Node* copyNode = copy->GetNode();
    if (copyNode != nullptr && sourceNode->mpParent != nullptr)
        copyNode->AttachTo(sourceNode->mpParent, true);

    if (withChildren) {
        for (Node* child = sourceNode->mpFirstChild; child != nullptr; child = child->mpNextSibling) {
            const Ptr<Agent> owner = child->GetAgent();
            if (!owner || owner.Get() == source)
                continue;
            const String childCopyName = DuplicateAgent(owner.Get(), nullptr, true);
            if (childCopyName.empty())
                return String();
            const Ptr<Agent> childCopy = Agent::FindAgent(Symbol(childCopyName));
            const Ptr<Node> hangFrom = source->FindNode(source->GetNameSymbol());
            if (childCopy && childCopy->GetNode() != nullptr && hangFrom)
                childCopy->GetNode()->AttachTo(hangFrom.Get(), true);
        }
    }
    return copyName;
}

int AgentCreate(lua_State* L) {
    const ScriptArgs args(L);
    const int count = args.Count();
    const String name = args.Text(1);
    const Handle<PropertySet> classSet = ScriptManager::ToHandle<PropertySet>(L, 2);
    Vector3 position(0.0f, 0.0f, 0.0f);
    Quaternion orientation(0.0f, 0.0f, 0.0f, 1.0f);
    Ptr<Scene> scene;
    bool hidden = false;
    bool transient = true;
    // Eight arguments or more read as none of the optional ones.
    if (count >= 3 && count <= 7) {
        if (count >= 7)
            transient = args.Bool(7);
        if (count >= 6)
            hidden = args.Bool(6);
        if (count >= 5)
            scene = ScriptApi::ToScene(L, 5);
        if (count >= 4 && args.IsTable(4)) {
            Vector3 angles(0.0f, 0.0f, 0.0f);
            ScriptManager::ToVector3(L, 4, angles);
            orientation.SetEuler(angles.x * kDegreesToRadians, angles.y * kDegreesToRadians,
                                 angles.z * kDegreesToRadians);
        }
        if (args.IsTable(3))
            ScriptManager::ToVector3(L, 3, position);
    }
    if (!ScriptApi::CheckAgentName(L, "AgentCreate", name)) {
        lua_settop(L, 0);
        lua_pushnil(L);
        return 1;
    }
    lua_settop(L, 0);

    Scene* target = scene ? scene.Get() : Scene::GetBottomScene();
    Ptr<Agent> agent;
    if (target != nullptr && IsHandlePresent(classSet))
        agent = target->CreateAgent(name, classSet, position, orientation, transient);
    if (!agent) {
        LogCreateFailure(name);
        lua_pushnil(L);
        return 1;
    }
    if (hidden) {
        agent->Hide(true);
        target->CaptureAgentInfo(agent, Scene::kAgentInfoVisibility);
    }
    PushAgent(L, agent.Get());
    return 1;
}

// Two arguments: a plain copy from the first class set; three or more: a deep copy.
int AgentDuplicate(lua_State* L) {
    const ScriptArgs args(L);
    const bool deep = args.Count() >= 3;
    const bool named = args.IsText(1);
    const String name = args.Text(1);
    const Ptr<Agent> source = ScriptApi::ToAgent(L, 2);
    if (!ScriptApi::CheckAgentName(L, "AgentDuplicate", name)) {
        lua_settop(L, 0);
        lua_pushnil(L);
        return 1;
    }
    lua_settop(L, 0);

    Ptr<Agent> copy;
    Scene* scene = source ? source->GetScene() : nullptr;
    if (scene != nullptr && deep) {
        const String copyName = DuplicateAgent(source.Get(), named ? &name : nullptr, true);
        copy = Agent::FindAgent(Symbol(copyName));
    } else if (scene != nullptr && source->GetNode() != nullptr) {
        Set<Handle<PropertySet>> classSets;
        source->GetClassProperties(classSets);
        if (!classSets.empty() && IsHandlePresent(*classSets.begin())) {
            const Transform world = source->GetNode()->GetGlobalTransform();
            copy = scene->CreateAgent(name, *classSets.begin(), world.mTrans, world.mRot, true);
        }
    }
    if (!copy) {
        LogCreateFailure(name);
        lua_pushnil(L);
        return 1;
    }
    PushAgent(L, copy.Get());
    return 1;
}

// Deleted by the scene's next frame step; a second request before then deletes it once.
int AgentDestroy(lua_State* L) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    if (agent && agent->GetScene() != nullptr)
        agent->GetScene()->QueueAgentForDeletion(agent);
    return 0;
}

int AgentExists(lua_State* L) {
    const ScriptArgs args(L);
    const bool hasName = !args.IsNil(1);
    const String name = args.Text(1);
    lua_settop(L, 0);
    if (!hasName) {
        ScriptPlainError("AgentExists: No agent name specified!\n");
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pushboolean(L, Agent::FindAgent(Symbol(name)) ? 1 : 0);
    return 1;
}

int AgentFind(lua_State* L) {
    const ScriptArgs args(L);
    const bool hasName = !args.IsNil(1);
    const String name = args.Text(1);
    lua_settop(L, 0);
    if (!hasName) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Warning, AgentFind called with a null agent name\n");
        lua_pushnil(L);
        return 1;
    }
    const Ptr<Agent> agent = Agent::FindAgent(Symbol(name));
    if (!agent) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptError, "Unable to find an agent named \"%s\"\n",
                   name.c_str());
        lua_pushnil(L);
        return 1;
    }
    PushAgent(L, agent.Get());
    return 1;
}

// True or nil, never false.
int AgentIsValid(lua_State* L) {
    const bool valid = ScriptApi::ToAgent(L, 1) != nullptr;
    lua_settop(L, 0);
    if (valid)
        lua_pushboolean(L, 1);
    else
        lua_pushnil(L);
    return 1;
}

int AgentIsReferenced(lua_State* L) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    if (agent)
        lua_pushboolean(L, agent->mbReferenced ? 1 : 0);
    else
        lua_pushnil(L);
    return 1;
}

int AgentGetName(lua_State* L) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    if (agent)
        lua_pushlstring(L, agent->GetName().data(), agent->GetName().size());
    else
        lua_pushliteral(L, "");
    return 1;
}

int AgentSetName(lua_State* L) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const String name = ScriptArgs(L).Text(2);
    const bool allowed = ScriptApi::CheckAgentName(L, "AgentSetName", name);
    lua_settop(L, 0);
    if (!agent) {
        // Ended here, so the line is not held back until some later message ends it.
        ScriptPlainError("AgentSetName() -- agent is invalid or nil.\n");
        return 0;
    }
    if (!allowed)
        return 0;
    if (Scene* scene = agent->GetScene())
        scene->RenameAgent(agent, name);
    return 0;
}

// Moves the first agent's record just before the other's, in the other's scene.
int AgentInsert(lua_State* L) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    const Ptr<Agent> before = ScriptApi::ToAgent(L, 2);
    lua_settop(L, 0);
    if (agent && before && before->GetScene() != nullptr)
        before->GetScene()->MoveAgentBefore(agent->GetName(), before->GetName());
    return 0;
}

// A mode of 1 or less restores the placement, anything more the visibility; none, both.
int AgentRestore(lua_State* L) {
    const ScriptArgs args(L);
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    std::uint32_t mode = kAgentRestoreAll;
    if (!args.IsNil(2))
        mode = args.Int(2) <= 1 ? Scene::kAgentInfoPlacement : Scene::kAgentInfoVisibility;
    lua_settop(L, 0);
    if (agent && agent->GetScene() != nullptr)
        agent->GetScene()->RestoreAgent(agent, mode);
    return 0;
}

// Anything but a function is reported and kept all the same: calling it later does nothing
// worse than a script calling a non-function.
int AgentAddOnDestroyCallback(lua_State* L) {
    const ScriptArgs args(L);
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    if (args.Type(2) != LUA_TFUNCTION)
        ScriptPlainError("Invalid Function\n");
    if (agent && ScriptManager::GetState() != nullptr) {
        // Referenced before the callback exists: a memory error raises with nothing made.
        lua_pushvalue(L, 2);
        const int reference = ScriptManager::TakeRef(L);
        if (auto* callback = new LUAFunction()) {
            callback->TakeReference(reference);
            agent->mOnDestroyCallbacks.Add(callback);
        } else {
            ScriptManager::ReleaseRef(reference);
        }
    }
    lua_settop(L, 0);
    return 0;
}

int AgentGetScene(lua_State* L) {
    const Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    Scene* scene = agent ? agent->GetScene() : nullptr;
    if (scene == nullptr || ScriptObject::PushForHandle(L, scene->GetHandle(), ScriptObject::SceneHandle) == 0)
        lua_pushnil(L);
    return 1;
}

struct AgentListPush {
    const std::vector<Agent*>* mpAgents;
};

void AgentListPushTable(lua_State* L, void* data) {
    const std::vector<Agent*>& agents = *static_cast<AgentListPush*>(data)->mpAgents;
    lua_createtable(L, 0, 0);
    int key = 0;
    for (Agent* agent : agents) {
        lua_pushinteger(L, ++key);
        PushAgent(L, agent);
        lua_settable(L, -3);
    }
}

} // namespace

void ScriptAgentCalls::PushAgent(lua_State* L, Agent* agent) {
    Ptr<ScriptObject> object =
        agent != nullptr ? ScriptApi::GetAgentScriptObject(agent, ScriptObject::AgentObject) : Ptr<ScriptObject>();
    if (object != nullptr)
        object->PushTable(L, false);
    else
        lua_pushnil(L);
}

int ScriptAgentCalls::PushAgentList(lua_State* L, const std::vector<Agent*>& agents) {
    AgentListPush push{&agents};
    return PushResultsProtected(L, &AgentListPushTable, &push);
}

bool ScriptAgentCalls::IsHandlePresent(const HandleBase& handle) {
    HandleObjectInfo* record = handle.GetObjectInfo();
    if (record == nullptr)
        return false;
    if (record->GetObject() != nullptr)
        return true;
    return record->TestFlags(HandleObjectInfo::kLoadOnDemandMask) && record->Load(String()) &&
           record->GetObject() != nullptr;
}

Node* ScriptAgentCalls::FindJoint(Agent* agent, const String& name) {
    SkeletonInstance* instance = agent != nullptr ? SkeletonInstance::FindOnAgent(agent) : nullptr;
    if (instance == nullptr)
        return nullptr;
    const Symbol joint(name);
    Skeleton* skeleton = instance->GetSkeleton();
    if (skeleton == nullptr || skeleton->FindEntryIndex(joint) < 0)
        return nullptr;
    SklNodeData* data = instance->FindNodeData(joint);
    return data != nullptr ? data->mpNode.Get() : nullptr;
}

void RegisterAgentFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"AgentCreate", &AgentCreate},
        {"AgentDuplicate", &AgentDuplicate},
        {"AgentDestroy", &AgentDestroy},
        {"AgentExists", &AgentExists},
        {"AgentFind", &AgentFind},
        {"AgentIsValid", &AgentIsValid},
        {"AgentIsReferenced", &AgentIsReferenced},
        {"AgentGetName", &AgentGetName},
        {"AgentSetName", &AgentSetName},
        {"AgentInsert", &AgentInsert},
        {"AgentRestore", &AgentRestore},
        {"AgentAddOnDestroyCallback", &AgentAddOnDestroyCallback},
        {"AgentGetScene", &AgentGetScene},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eAgent, kFunctions);
    RegisterAgentTransformFunctions();
    RegisterAgentDirectionFunctions();
    RegisterAgentAttachmentFunctions();
    RegisterAgentPropertyFunctions();
    RegisterAgentScreenFunctions();
    RegisterAgentSelectionFunctions();
}
