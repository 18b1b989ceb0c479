// The scene object, its records, its description and its file form.
#include "scene/Scene.h"

#include "containers/ElementOperation.h"
#include "core/Console.h"
#include "core/memory/EngineHeap.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "meta/ColorType.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "render/ShadowLightMap.h"
#include "scene/LightGroup.h"
#include "scene/LightInstance.h"

#include <algorithm>

namespace {

// The least a stored record takes: its name's size block and the name's length word. A count
// that the bytes left cannot hold at this size is damage, refused before anything is made.
constexpr std::uint32_t kMinStoredRecordBytes = 8;

Scene* ReferencedScene(const Handle<Scene>& handle) {
    if (handle.IsEmpty() || !handle.ObjectExists())
        return nullptr;
    return handle.GetObject();
}

} // namespace

// Scene --------------------------------------------------------------------------------------------

Scene::Scene() : mpShadowLightMap(new ShadowLightMap(this, ShadowLightMap::kSceneMapSize)) {}

Scene::Scene(const Scene&) : Scene() {}

Scene::~Scene() {
    Close();
    mLightGroups.DeleteAll();
    // Agents made while the scene closed, or made for it by hand, must not outlive it.
    for (AgentInfo* info = mAgentList.GetHead(); info != nullptr; info = AgentList::Next(info)) {
        if (info->mpAgent)
            Agent::DeleteAgent(info->mpAgent);
    }
    for (Agent* agent = Agent::AllAgents().GetHead(); agent != nullptr;) {
        Agent* next = Agent::AllAgents().Next(agent);
        if (agent->GetScene() == this) {
            Ptr<Agent> pointer(agent);
            Agent::DeleteAgent(pointer);
            next = Agent::AllAgents().GetHead();
        }
        agent = next;
    }
    mAgentList.DeleteAll();
    delete mpShadowLightMap;
    mpShadowLightMap = nullptr;
    mpObjectInfo = nullptr;
    SetWalkBoxes(HandleBase());
    mAgentsToDelete.clear();
    mReachableLocks.clear();
    mAgentInfoSet.clear();
}

void* Scene::operator new(std::size_t size) noexcept {
    return EngineHeap::Alloc(size);
}

void Scene::operator delete(void* memory) noexcept {
    EngineHeap::Free(memory);
}

Handle<Scene> Scene::GetHandle() const {
    return Handle<Scene>(mpObjectInfo.Get());
}

Scene::AgentInfo* Scene::FindAgentInfo(const Symbol& name) {
    auto found = mAgentInfoSet.find(name);
    return found != mAgentInfoSet.end() ? &*found : nullptr;
}

Ptr<Agent> Scene::GetSceneAgent() {
    AgentInfo* info = FindAgentInfo(Symbol(mName));
    return info != nullptr ? info->mpAgent : Ptr<Agent>();
}

String Scene::GetAgentRuntimePropertiesName(const AgentInfo& info) const {
    return String("\"") + info.mAgentName + ":" + mName + "\" Runtime Properties";
}

String Scene::GetAgentScenePropertiesName(const AgentInfo& info) const {
    return String("\"") + info.mAgentName + ":" + mName + "\" Scene Properties";
}

void Scene::DeleteRecordsAfter(AgentInfo* last) {
    AgentInfo* info = last != nullptr ? AgentList::Next(last) : mAgentList.GetHead();
    while (info != nullptr) {
        AgentInfo* next = AgentList::Next(info);
        mAgentList.Remove(info);
        delete info;
        info = next;
    }
}

// Description ---------------------------------------------------------------------------------------

void Scene::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Scene> b(description);
    b.Extension("scene");
    b.Member<&Scene::mTimeScale>("mTimeScale", kMetaMemberNotSerialized);
    b.Member<&Scene::mbActive>("mbActive", kMetaMemberNotSerialized);
    b.Member<&Scene::mbHidden>("mbHidden");
    b.Member<&Scene::mName>("mName");
    b.Member<&Scene::mAgentList>("mAgentList");
    b.Member<&Scene::mReferencedScenes>("mReferencedScenes");
    b.Member<&Scene::mbAfterEffectEnabled>("mbAfterEffectEnabled");
    b.Member<&Scene::mGlowClearColor>("mGlowClearColor");
    b.Member<&Scene::mb2DShadowEnabled>("mb2DShadowEnabled");
    b.Member<&Scene::m2DShadowSize>("m2DShadowSize");
    b.Member<&Scene::m2DShadowCIntensity>("m2DShadowCIntensity");
    b.Member<&Scene::m2DShadowBIntensity>("m2DShadowBIntensity");
    b.Member<&Scene::m2DShadowZMin>("m2DShadowZMin");
    b.Member<&Scene::m2DShadowZMax>("m2DShadowZMax");
    b.Member<&Scene::mFXColorActive>("mFXColorActive");
    b.Member<&Scene::mFXColor>("mFXColor");
    b.Member<&Scene::mFXColorOpacity>("mFXColorOpacity");
    b.Member<&Scene::mFXLevelsActive>("mFXLevelsActive");
    b.Member<&Scene::mFXLevelsBlack>("mFXLevelsBlack");
    b.Member<&Scene::mFXLevelsWhite>("mFXLevelsWhite");
    b.Member<&Scene::mFXLevelsIntensity>("mFXLevelsIntensity");
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Operation<eMetaOpGetLength>(&MetaOperation_GetLength);
    b.Operation<eMetaOpSetObjectName>(&MetaOperation_SetObjectName);
    b.Operation<eMetaOpGetObjectName>(&MetaOperation_GetObjectName);
    b.Operation<eMetaOpAddToCache>(&MetaOperation_AddToCache);
    b.Operation<eMetaOpReserved2>(&Meta::MetaOperation_Succeed);
}

MetaOpResult Scene::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                            MetaMemberDescription* member, void* userData) {
    auto* scene = static_cast<Scene*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (scene == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    const bool reading = stream->IsRead();
    const bool walked = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
    if (reading && (!walked || stream->HasFailed())) {
        stream->SetErrorFlags(kMetaStreamErrorFailed);
        return eMetaOp_Fail;
    }

    AgentInfo* lastBefore = scene->mAgentList.GetTail();
    bool listed = false;
    {
        // The records' sets link to their class parents once the whole list is read.
        PropertySet::PostLoadBatch batch;
        listed = scene->mAgentList.Serialize(*stream);
    }
    if (!reading)
        return walked && listed ? eMetaOp_Succeed : eMetaOp_Fail;

    if (!listed || stream->HasFailed()) {
        if (!stream->HasFailed()) {
            ConsoleLog(ConsoleLevel::kMessage, nullptr,
                       "Scene \"%s\": an agent record of \"%s\" is damaged; the scene is not read.\n",
                       scene->mName.c_str(), stream->GetFileName().c_str());
            stream->SetErrorFlags(kMetaStreamErrorFailed);
        }
        scene->DeleteRecordsAfter(lastBefore);
        return eMetaOp_Fail;
    }

    // A second record of one name stays in the list only: no lookup by name finds it.
    for (AgentInfo* info = scene->mAgentList.GetHead(); info != nullptr; info = AgentList::Next(info)) {
        if (!info->is_linked())
            scene->mAgentInfoSet.insert_unique(*info);
    }
    for (AgentInfo* info = scene->mAgentList.GetHead(); info != nullptr;) {
        AgentInfo* next = AgentList::Next(info);
        if (!info->mpAgent && info->IsTransient()) {
            scene->mAgentList.Remove(info);
            delete info;
        }
        info = next;
    }
    return eMetaOp_Succeed;
}

MetaOpResult Scene::MetaOperation_GetLength(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* length = static_cast<float*>(userData);
    if (length == nullptr)
        return eMetaOp_Fail;
    *length = 1.0f;
    return eMetaOp_Succeed;
}

MetaOpResult Scene::MetaOperation_SetObjectName(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                void* userData) {
    auto* scene = static_cast<Scene*>(object);
    auto* name = static_cast<const String*>(userData);
    if (scene == nullptr || name == nullptr)
        return eMetaOp_Fail;
    scene->mName = *name;
    return eMetaOp_Succeed;
}

MetaOpResult Scene::MetaOperation_GetObjectName(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                void* userData) {
    auto* scene = static_cast<Scene*>(object);
    auto* text = static_cast<String*>(userData);
    if (scene == nullptr || text == nullptr)
        return eMetaOp_Fail;
    *text = String("Scene: ") + scene->mName;
    return eMetaOp_Succeed;
}

MetaOpResult Scene::MetaOperation_AddToCache(void* object, MetaClassDescription*, MetaMemberDescription*,
                                             void* userData) {
    auto* scene = static_cast<Scene*>(object);
    if (scene == nullptr)
        return eMetaOp_Fail;
    scene->mpObjectInfo = static_cast<HandleObjectInfo*>(userData);
    return eMetaOp_Succeed;
}

// AgentInfo -------------------------------------------------------------------------------------------

Scene::AgentInfo::AgentInfo(const AgentInfo& other)
    : ListNode<AgentInfo, 0>(), IntrusiveSetHook<TagAgentInfoSet>(), mpAgent(other.mpAgent),
      mAgentName(other.mAgentName), mAgentNameSymbol(other.mAgentNameSymbol), mhRuntimeProps(other.mhRuntimeProps),
      mhReferencedScene(other.mhReferencedScene), mFlags(other.mFlags) {
    mpPrev = other.mpPrev;
    mpNext = other.mpNext;
}

void* Scene::AgentInfo::operator new(std::size_t size) noexcept {
    return EngineHeap::Alloc(size);
}

void Scene::AgentInfo::operator delete(void* memory) noexcept {
    EngineHeap::Free(memory);
}

void Scene::AgentInfo::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<AgentInfo> b(description);
    b.Operation<eMetaOpSerialize>(&AgentInfo::MetaOperation_Serialize);
    b.Member<&AgentInfo::mpAgent>("mpAgent");
    b.Member<&AgentInfo::mAgentName>("mAgentName");
    b.Member<&AgentInfo::mAgentSceneProps>("mAgentSceneProps");
}

MetaOpResult Scene::AgentInfo::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                       MetaMemberDescription* member, void* userData) {
    auto* info = static_cast<AgentInfo*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (info == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    // The file holds the record's own parents; the inherited ones come back after the write.
    const bool inherits = stream->IsWrite() && ReferencedScene(info->mhReferencedScene) != nullptr;
    if (inherits)
        info->RemoveReferencedParents();
    const MetaOpResult walked = Meta::MetaOperation_Serialize(object, description, member, userData);
    if (!stream->IsWrite())
        info->mAgentNameSymbol = Symbol(info->mAgentName);
    info->mAgentSceneProps.mPropertyFlags.Set(PropertySet::kFlagLoadedFromFile);
    if (inherits)
        info->AddReferencedParents();
    // A failed read must not pass for a whole record.
    return walked == eMetaOp_Fail ? eMetaOp_Fail : eMetaOp_Succeed;
}

bool Scene::AgentInfo::IsTransient() {
    bool transient = false;
    mAgentSceneProps.GetKeyValue(Symbol(Agent::kTransientKey), transient, true);
    return transient;
}

// AgentList ---------------------------------------------------------------------------------------------

void Scene::AgentList::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<AgentList> b(description);
    b.Flags(kMetaClassNotSerialized);
    b.Operation<eMetaOpObjectState>(&MetaOperation_ObjectState);
}

MetaOpResult Scene::AgentList::MetaOperation_ObjectState(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                         void* userData) {
    auto* list = static_cast<AgentList*>(object);
    if (list == nullptr)
        return eMetaOp_Succeed;
    MetaClassDescription* element = GetMetaClassDescription<AgentInfo>();
    MetaOperation function =
        ContainerDetail::ElementOperation(element, eMetaOpObjectState, &Meta::MetaOperation_ObjectState);
    bool ok = true;
    for (AgentInfo* info = list->GetHead(); info != nullptr; info = Next(info))
        ok &= ContainerDetail::Succeeded(function(info, element, nullptr, userData));
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

bool Scene::AgentList::Serialize(MetaStream& stream) {
    MetaClassDescription* element = GetMetaClassDescription<AgentInfo>();
    bool ok = true;
    stream.BeginBlock();
    std::uint32_t count = static_cast<std::uint32_t>(GetCount());
    ok &= stream.Serialize(count);
    if (stream.IsWrite()) {
        for (AgentInfo* info = GetHead(); info != nullptr; info = Next(info))
            ok &= Meta::PerformSerialize(info, element, nullptr, stream) != eMetaOp_Fail;
    } else if (!stream.HasFailed() && count > stream.GetBytesLeft() / kMinStoredRecordBytes) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Scene file \"%s\": %u agent records do not fit the %u bytes left.\n", stream.GetFileName().c_str(),
                   count, stream.GetBytesLeft());
        stream.SetErrorFlags(kMetaStreamErrorFailed);
        stream.SkipToBlockEnd();
        ok = false;
    } else {
        for (std::uint32_t i = 0; i < count && !stream.HasFailed(); ++i) {
            auto* info = new AgentInfo();
            if (info == nullptr) {
                ok = false;
                break;
            }
            AddTail(info);
            ok &= Meta::PerformSerialize(info, element, nullptr, stream) != eMetaOp_Fail;
        }
    }
    stream.EndBlock();
    return ok && !stream.HasFailed();
}

// AddSceneInfo and CameraLayer ---------------------------------------------------------------------------

void Scene::AddSceneInfo::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<AddSceneInfo> b(description);
    b.Member<&AddSceneInfo::mSceneName>("mSceneName");
    b.Member<&AddSceneInfo::mCommand>("mCommand");
}

void* Scene::CameraLayer::operator new(std::size_t) noexcept {
    return GetClassPool<CameraLayer, kSceneCameraLayerPool>().Alloc(sizeof(CameraLayer), "Scene::CameraLayer");
}

void Scene::CameraLayer::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        GetClassPool<CameraLayer, kSceneCameraLayerPool>().Free(memory);
}

float GetSceneTimeScale(WeakPointerID* scene) {
    return scene != nullptr ? static_cast<Scene*>(scene)->mTimeScale : 1.0f;
}
