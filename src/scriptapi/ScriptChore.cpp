// The chore family: chores started on the world's agents (and waited for), the table that maps
// chore agents onto world agents, and edits of a loaded chore resource in place.
#include "animation/Animation.h"
#include "animation/AnimationManager.h"
#include "animation/AnimationMixer.h"
#include "chore/Chore.h"
#include "chore/ChoreAgent.h"
#include "chore/ChoreInst.h"
#include "chore/ChoreResource.h"
#include "containers/Map.h"
#include "core/EngineRandom.h"
#include "core/math/Quaternion.h"
#include "core/math/Transform.h"
#include "motion/Procedural_LookAt.h"
#include "motion/Procedural_LookAt_Value.h"
#include "playback/PlaybackController.h"
#include "scene/Agent.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptArguments.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

#include <vector>

namespace {

// Degrees to radians as the attachment rotation has always converted them (single precision).
constexpr float kChoreDegreesToRadians = 0.017453292f;

// The extension of chore resources that random sound effects choose among.
constexpr const char kRandomSfxExtension[] = "vox";

// Reads the agent-remap pairs (first, first + 1), (first + 2, first + 3) ... while the pair
// starts below count: a lone last argument is ignored.
void ReadChoreRemapPairs(const ScriptArgs& args, int first, Map<String, String>& table) {
    const int count = args.Count();
    int k = first;
    do {
        table[args.Text(k)] = args.Text(k + 1);
        k += 2;
    } while (k < count);
}

// What ChorePlay and ChorePlayAndWait share: the chore resolved, the controller made, the
// instance built on it and played once. Null (nothing played) when the chore does not resolve.
struct ScriptChorePlay {
    Handle<Chore> mhChore;
    int mPriority = 100;
    Map<String, String> mRemap;
    bool mbHasPairs = false;
};

ScriptChorePlay ReadScriptChorePlay(lua_State* L) {
    const ScriptArgs args(L);
    ScriptChorePlay request;
    request.mhChore = ScriptApi::ToResource<Chore>(L, 1);
    if (args.Count() > 1)
        request.mPriority = args.Int(2);
    if (args.Count() > 3) {
        ReadChoreRemapPairs(args, 3, request.mRemap);
        request.mbHasPairs = true;
    }
    return request;
}

Ptr<PlaybackController> StartChore(const ScriptChorePlay& request, bool alwaysPassTable) {
    Chore* chore = ScriptApi::ToLoadedResource(request.mhChore);
    if (chore == nullptr)
        return nullptr;
    Ptr<PlaybackController> controller(new PlaybackController());
    if (controller == nullptr)
        return nullptr;
    const bool passTable = alwaysPassTable || request.mbHasPairs;
    chore->CreateInstance(request.mPriority, passTable ? &request.mRemap : nullptr, controller.Get());
    controller->Play();
    // A chore started from a script plays once.
    controller->ClearFlags(PlaybackFlags::kLooping);
    return controller;
}

int ChorePlay(lua_State* L) {
    ScriptChorePlay request = ReadScriptChorePlay(L);
    lua_settop(L, 0);
    Ptr<PlaybackController> controller = StartChore(request, false);
    // Nothing with a destructor crosses the push; a count of 0 is left to the next pass.
    PlaybackController* started = controller.Get();
    controller = nullptr;
    request = ScriptChorePlay();
    ScriptApi::PushController(L, started);
    return 1;
}

// ChorePlay, then the calling thread sleeps until the controller ends; at once without a
// chore, and (after starting it) where the thread cannot be suspended.
int ChorePlayAndWait(lua_State* L) {
    ScriptChorePlay request = ReadScriptChorePlay(L);
    lua_settop(L, 0);
    Ptr<PlaybackController> controller = StartChore(request, true);
    ScriptObject* thread = ScriptManager::GetCurrentThread();
    if (controller == nullptr || thread == nullptr || !ScriptManager::CanYield(L))
        return 0;
    ScriptManager::WaitForController(thread, controller.Get());
    // The wait holds its own count; nothing of ours may cross the yield.
    controller = nullptr;
    request = ScriptChorePlay();
    return ScriptManager::Yield(L);
}

// An even count of at least two: the pairs; anything else empties the default table.
int ChoreSetAgentRemap(lua_State* L) {
    const ScriptArgs args(L);
    Map<String, String> table;
    if (args.Count() >= 2 && args.Count() % 2 == 0)
        ReadChoreRemapPairs(args, 1, table);
    lua_settop(L, 0);
    Chore::SetDefaultAgentRemap(table);
    return 0;
}

// The agents' names under keys 0, 1, 2 ... in the chore's order.
int ChoreGetAgents(lua_State* L) {
    Handle<Chore> handle = ScriptApi::ToResource<Chore>(L, 1);
    lua_settop(L, 0);
    DCArray<String> names;
    Chore* chore = ScriptApi::ToLoadedResource(handle);
    if (chore != nullptr)
        chore->GetAgentNames(names);
    handle.Clear();
    if (chore == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    // Numbered from 0, unlike the other lists scripts get.
    return PushTextTable(L, names.GetSize() > 0 ? &names[0] : nullptr, names.GetSize(), 0);
}

int ChoreGetLength(lua_State* L) {
    Handle<Chore> handle = ScriptApi::ToResource<Chore>(L, 1);
    lua_settop(L, 0);
    const Chore* chore = ScriptApi::ToLoadedResource(handle);
    lua_pushnumber(L, chore != nullptr ? chore->mLength : 0.0f);
    return 1;
}

int ChoreSetLength(lua_State* L) {
    const float length = ScriptArgs(L).Number(2);
    Handle<Chore> handle = ScriptApi::ToResource<Chore>(L, 1);
    lua_settop(L, 0);
    Chore* chore = ScriptApi::ToLoadedResource(handle);
    if (chore != nullptr)
        chore->SetLength(length);
    lua_pushboolean(L, chore != nullptr ? 1 : 0);
    return 1;
}

int ChoreRemoveAgent(lua_State* L) {
    const String name = ScriptArgs(L).Text(2);
    Handle<Chore> handle = ScriptApi::ToResource<Chore>(L, 1);
    lua_settop(L, 0);
    Chore* chore = ScriptApi::ToLoadedResource(handle);
    const int index = chore != nullptr ? chore->FindAgent(name) : -1;
    const bool removed = index >= 0 && chore->RemoveAgent(index);
    lua_pushboolean(L, removed ? 1 : 0);
    return 1;
}

// Edits the attachment record of the chore agent named by argument 2 of the loaded chore of
// argument 1; nothing when either is missing. The handle keeps the chore while it is edited.
template <typename Edit> int EditChoreAttachment(lua_State* L, Edit edit) {
    Handle<Chore> handle = ScriptApi::ToResource<Chore>(L, 1);
    Chore* chore = ScriptApi::ToLoadedResource(handle);
    Ptr<ChoreAgent> agent;
    if (chore != nullptr)
        agent = chore->GetAgent(chore->FindAgent(ScriptArgs(L).Text(2)));
    lua_settop(L, 0);
    if (agent != nullptr)
        edit(agent->mAttachment);
    return 0;
}

int ChoreSetAttachmentAgent(lua_State* L) {
    const ScriptArgs args(L);
    const String attachTo = args.Text(3);
    const String attachToNode = args.Text(4);
    return EditChoreAttachment(L, [&](ChoreAgent::Attachment& attachment) {
        attachment.mAttachTo = attachTo;
        attachment.mAttachToNode = attachToNode;
        attachment.mbDoAttach = !attachTo.empty();
    });
}

int ChoreSetAttachmentPosition(lua_State* L) {
    const ScriptArgs args(L);
    const Vector3 position(args.Number(3), args.Number(4), args.Number(5));
    return EditChoreAttachment(L, [&](ChoreAgent::Attachment& attachment) { attachment.mAttachPos = position; });
}

int ChoreSetAttachmentRotation(lua_State* L) {
    const ScriptArgs args(L);
    Quaternion rotation;
    rotation.SetEuler(args.Number(3) * kChoreDegreesToRadians, args.Number(4) * kChoreDegreesToRadians,
                      args.Number(5) * kChoreDegreesToRadians);
    return EditChoreAttachment(L, [&](ChoreAgent::Attachment& attachment) { attachment.mAttachQuat = rotation; });
}

int ChoreSetAttachmentQuaternion(lua_State* L) {
    const ScriptArgs args(L);
    Quaternion rotation(args.Number(3), args.Number(4), args.Number(5), args.Number(6));
    rotation.Normalize();
    return EditChoreAttachment(L, [&](ChoreAgent::Attachment& attachment) { attachment.mAttachQuat = rotation; });
}

int ChoreSetAttachmentPreserveWorldPos(lua_State* L) {
    const bool on = ScriptArgs(L).Bool(3);
    return EditChoreAttachment(L,
                               [&](ChoreAgent::Attachment& attachment) { attachment.mbAttachPreserveWorldPos = on; });
}

int ChoreSetAttachmentLeaveAttached(lua_State* L) {
    const bool on = ScriptArgs(L).Bool(3);
    return EditChoreAttachment(
        L, [&](ChoreAgent::Attachment& attachment) { attachment.mbLeaveAttachedWhenComplete = on; });
}

// An index outside the chore's resources changes nothing.
int ChoreResourceRemoveAnimatedValue(lua_State* L) {
    const ScriptArgs args(L);
    const int index = args.Int(2);
    const Symbol name(args.Text(3));
    Handle<Chore> handle = ScriptApi::ToResource<Chore>(L, 1);
    lua_settop(L, 0);
    Chore* chore = ScriptApi::ToLoadedResource(handle);
    Ptr<ChoreResource> resource = chore != nullptr ? chore->GetResource(index) : nullptr;
    if (resource == nullptr)
        return 0;
    Ptr<AnimationValueInterfaceBase> value(resource->mControlAnimation.FindValue(name, nullptr, 0));
    if (value != nullptr)
        resource->mControlAnimation.RemoveValue(value);
    return 0;
}

// The text after the last '.', empty without one.
String ChoreResourceExtension(const String& name) {
    const std::size_t dot = name.rfind('.');
    return dot == String::npos ? String() : String(name.substr(dot + 1));
}

// Of the agent's voice resources exactly one stays enabled, chosen at random.
int ChoreAgentEnableRandomSFX(lua_State* L) {
    Handle<Chore> handle = ScriptApi::ToResource<Chore>(L, 1);
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 2);
    lua_settop(L, 0);
    Chore* chore = ScriptApi::ToLoadedResource(handle);
    if (chore == nullptr || agent == nullptr)
        return 0;
    Ptr<ChoreAgent> choreAgent = chore->GetAgent(chore->FindAgent(agent->GetName()));
    if (choreAgent == nullptr)
        return 0;
    std::vector<Ptr<ChoreResource>> candidates;
    for (int i = 0; i < choreAgent->mResources.GetSize(); ++i) {
        Ptr<ChoreResource> resource = chore->GetResource(choreAgent->mResources[i]);
        if (resource != nullptr && ChoreResourceExtension(resource->mResName) == kRandomSfxExtension)
            candidates.push_back(resource);
    }
    if (candidates.empty())
        return 0;
    const int count = static_cast<int>(candidates.size());
    const float drawn =
        static_cast<float>(EngineRand()) / static_cast<float>(kEngineRandMax) * static_cast<float>(count);
    const int chosen = std::min(count - 1, static_cast<int>(drawn));
    for (int i = 0; i < count; ++i)
        candidates[static_cast<std::size_t>(i)]->mbEnabled = i == chosen;
    return 0;
}

// Sets the forced constraint of every look-at that contributes to the node's rotation under the
// agent's playing chore of that name.
void ForceLookAtConstraints(const AnimationMixerBase& mixer, int index) {
    for (const auto* list : {&mixer.GetActiveValues(), &mixer.GetInactiveValues()}) {
        for (AnimationMixerValueInfo* entry = list->GetHead(); entry != nullptr;
             entry = LinkedList<AnimationMixerValueInfo, 0>::Next(entry)) {
            AnimationValueInterfaceBase* value = entry->mpValue;
            if (value == nullptr ||
                value->GetMetaClassDescription() != GetMetaClassDescription<Procedural_LookAt_Value>())
                continue;
            if (Procedural_LookAt* lookAt = static_cast<Procedural_LookAt_Value*>(value)->mpOwner)
                lookAt->mForcedConstraint = index;
        }
    }
}

int ChoreForceLookAtConstraint(lua_State* L) {
    const ScriptArgs args(L);
    const Symbol choreName(args.Text(2));
    const Symbol nodeName(args.Text(3));
    const int index = args.Int(4);
    Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
    lua_settop(L, 0);
    if (agent == nullptr)
        return 0;
    AnimationManager* manager = AnimationManager::FromAgent(agent.Get(), true);
    Ptr<PlaybackController> controller = manager != nullptr ? manager->FindController(choreName) : nullptr;
    ChoreInst* instance = ChoreInst::FromController(controller.Get());
    Ptr<ChoreAgentInst> agentInstance = instance != nullptr ? instance->FindAgentInst(agent.Get()) : nullptr;
    AnimationValueInterfaceBase* value =
        agentInstance != nullptr ? agentInstance->FindValue(nodeName, nullptr, 0) : nullptr;
    if (value == nullptr)
        return 0;
    // Look-at values turn a node: they mix as rotations, or as whole transforms.
    MetaClassDescription* type = value->GetMetaClassDescription();
    if (type == GetMetaClassDescription<AnimationMixer<Quaternion>>() ||
        type == GetMetaClassDescription<AnimationMixer<Transform>>())
        ForceLookAtConstraints(*static_cast<AnimationMixerBase*>(value), index);
    return 0;
}

} // namespace

void RegisterChoreFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"ChorePlay", &ChorePlay},
        {"ChorePlayAndWait", &ChorePlayAndWait},
        {"ChoreSetAgentRemap", &ChoreSetAgentRemap},
        {"ChoreGetAgents", &ChoreGetAgents},
        {"ChoreGetLength", &ChoreGetLength},
        {"ChoreSetLength", &ChoreSetLength},
        {"ChoreRemoveAgent", &ChoreRemoveAgent},
        {"ChoreSetAttachmentAgent", &ChoreSetAttachmentAgent},
        {"ChoreSetAttachmentPosition", &ChoreSetAttachmentPosition},
        {"ChoreSetAttachmentRotation", &ChoreSetAttachmentRotation},
        {"ChoreSetAttachmentQuaternion", &ChoreSetAttachmentQuaternion},
        {"ChoreSetAttachmentPreserveWorldPos", &ChoreSetAttachmentPreserveWorldPos},
        {"ChoreSetAttachmentLeaveAttached", &ChoreSetAttachmentLeaveAttached},
        {"ChoreResourceRemoveAnimatedValue", &ChoreResourceRemoveAnimatedValue},
        {"ChoreAgentEnableRandomSFX", &ChoreAgentEnableRandomSFX},
        {"ChoreForceLookAtConstraint", &ChoreForceLookAtConstraint},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eChore, kFunctions);
}
