#include "chore/Chore.h"

#include "chore/ChoreInst.h"
#include "playback/PlaybackController.h"

#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// A stored element holds at least the u32 length of its name (far more in fact): the bound that
// counts are checked against.
constexpr std::uint32_t kMinStoredElementBytes = 4;

// Reads count elements of T into array, which was emptied; false when one failed or the stream
// did.
template <class T> bool ReadElements(DCArray<Ptr<T>>& array, std::int32_t count, MetaStream& stream) {
    MetaClassDescription* type = GetMetaClassDescription<T>();
    bool ok = true;
    for (std::int32_t i = 0; i < count && !stream.HasFailed(); ++i) {
        T* element = new (std::nothrow) T();
        if (element == nullptr)
            return false;
        const Ptr<T> held(element);
        if (!array.AppendElement(held))
            return false;
        ok &= Meta::PerformSerialize(element, type, nullptr, stream) != eMetaOp_Fail;
    }
    return ok && !stream.HasFailed();
}

template <class T> bool WriteElements(DCArray<Ptr<T>>& array, MetaStream& stream) {
    MetaClassDescription* type = GetMetaClassDescription<T>();
    bool ok = true;
    for (Ptr<T>& element : array)
        ok &= element && Meta::PerformSerialize(element.Get(), type, nullptr, stream) != eMetaOp_Fail;
    return ok;
}

template <class T> bool ApplyToElements(DCArray<Ptr<T>>& array, MetaOperationId id, void* userData) {
    MetaClassDescription* type = GetMetaClassDescription<T>();
    bool ok = true;
    for (Ptr<T>& element : array) {
        if (element)
            ok &= Meta::PerformOperation(element.Get(), type, nullptr, id, userData) != eMetaOp_Fail;
    }
    return ok;
}

} // namespace

Chore::Chore(const Chore& other)
    : mName(other.mName), mFlags(other.mFlags), mLength(other.mLength), mNumResources(other.mNumResources),
      mNumAgents(other.mNumAgents), mEditorProps(other.mEditorProps), mRenderDelay(other.mRenderDelay),
      mChoreSceneFile(other.mChoreSceneFile), mSynchronizedToLocalization(other.mSynchronizedToLocalization),
      mDependencies(other.mDependencies), mResources(other.mResources), mAgents(other.mAgents) {}

Chore::~Chore() = default;

ChoreResource* Chore::AddResource() {
    auto* resource = new (std::nothrow) ChoreResource();
    if (resource == nullptr)
        return nullptr;
    const Ptr<ChoreResource> held(resource);
    if (!mResources.AppendElement(held))
        return nullptr;
    mNumResources = mResources.GetSize();
    return resource;
}

ChoreAgent* Chore::AddAgent() {
    auto* agent = new (std::nothrow) ChoreAgent();
    if (agent == nullptr)
        return nullptr;
    const Ptr<ChoreAgent> held(agent);
    if (!mAgents.AppendElement(held))
        return nullptr;
    mNumAgents = mAgents.GetSize();
    return agent;
}

int Chore::FindAgent(const String& name) const {
    for (int i = 0; i < mAgents.GetSize(); ++i) {
        if (mAgents[i] && mAgents[i]->mAgentName.EqualsNoCase(name))
            return i;
    }
    return -1;
}

int Chore::FindResource(const String& name) const {
    for (int i = 0; i < mResources.GetSize(); ++i) {
        if (mResources[i] && mResources[i]->mResName.EqualsNoCase(name))
            return i;
    }
    return -1;
}

void Chore::FindResources(const String& name, DCArray<int>& indices) const {
    for (int i = 0; i < mResources.GetSize(); ++i) {
        if (mResources[i] && mResources[i]->mResName.EqualsNoCase(name))
            indices.AppendElement(i);
    }
}

Ptr<ChoreAgent> Chore::GetAgent(int index) const {
    return index >= 0 && index < mAgents.GetSize() ? mAgents[index] : Ptr<ChoreAgent>();
}

Ptr<ChoreResource> Chore::GetResource(int index) const {
    return index >= 0 && index < mResources.GetSize() ? mResources[index] : Ptr<ChoreResource>();
}

void Chore::GetAgentNames(DCArray<String>& names) const {
    for (const Ptr<ChoreAgent>& agent : mAgents)
        names.AppendElement(agent ? agent->mAgentName : String());
}

bool Chore::RemoveAgent(int index) {
    if (index < 0 || index >= mAgents.GetSize())
        return false;
    mAgents.RemoveElement(index);
    mNumAgents = mAgents.GetSize();
    return true;
}

void Chore::SetLength(float length) {
    if (length > 0.0f) {
        mLength = length;
        return;
    }
    float latest = 0.0f;
    for (const Ptr<ChoreResource>& resource : mResources) {
        if (resource)
            latest = std::max(latest, resource->GetLatestEnd());
    }
    mLength = latest;
}

void Chore::MarkSubtitleSequence() {
    if (mResources.IsEmpty())
        return;
    if (const Ptr<ChoreResource>& first = mResources[0])
        first->mFlags.mFlags |= ChoreResource::kBeginsSequence;
    if (const Ptr<ChoreResource>& last = mResources[mResources.GetSize() - 1])
        last->mFlags.mFlags |= ChoreResource::kEndsSequence;
}

namespace {

Map<String, String>& DefaultAgentRemap() {
    static Map<String, String> sTable;
    return sTable;
}

// How deep chores inside chores may play one another (a chore that holds itself stops there).
constexpr int kMaxNestedChorePlay = 8;

} // namespace

const Map<String, String>& Chore::GetDefaultAgentRemap() {
    return DefaultAgentRemap();
}

void Chore::SetDefaultAgentRemap(const Map<String, String>& table) {
    if (&table != &DefaultAgentRemap())
        DefaultAgentRemap() = table;
}

bool Chore::ForEachElement(MetaOperationId id, void* userData) {
    const bool resources = ApplyToElements(mResources, id, userData);
    const bool agents = ApplyToElements(mAgents, id, userData);
    return resources && agents;
}

void Chore::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Chore> b(description);
    b.Extension("chore");
    b.Operation<eMetaOpGetLength>(&MetaOperation_GetLength);
    b.Operation<eMetaOpPlay>(&MetaOperation_Play);
    b.Operation<eMetaOpLoadDependencies>(&MetaOperation_LoadDependencies);
    b.Operation<eMetaOpSetObjectName>(&MetaOperation_SetObjectName);
    b.Operation<eMetaOpObjectState>(&MetaOperation_ObjectState);
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Operation<eMetaOpAddToCache>(&MetaOperation_AddToCache);
    b.Operation<eMetaOpCollectTyped>(&MetaOperation_CollectTyped);
    b.Member<&Chore::mName>("mName");
    b.Member<&Chore::mFlags>("mFlags");
    b.Member<&Chore::mLength>("mLength");
    b.Member<&Chore::mNumResources>("mNumResources");
    b.Member<&Chore::mNumAgents>("mNumAgents");
    b.Member<&Chore::mEditorProps>("mEditorProps");
    b.Member<&Chore::mChoreSceneFile>("mChoreSceneFile");
    b.Member<&Chore::mRenderDelay>("mRenderDelay");
    b.Member<&Chore::mSynchronizedToLocalization>("mSynchronizedToLocalization");
    b.Member<&Chore::mDependencies>("mDependencies");
}

MetaOpResult Chore::MetaOperation_GetLength(void* object, MetaClassDescription*, MetaMemberDescription*,
                                            void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    *static_cast<float*>(userData) = static_cast<Chore*>(object)->mLength;
    return eMetaOp_Succeed;
}

MetaOpResult Chore::MetaOperation_Play(void* object, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    static int sDepth = 0;
    auto* chore = static_cast<Chore*>(object);
    const auto* context = static_cast<const ChorePlayContext*>(userData);
    if (chore == nullptr || context == nullptr || context->mpController == nullptr)
        return eMetaOp_Fail;
    if (sDepth >= kMaxNestedChorePlay)
        return eMetaOp_Fail;
    int index = context->mpChoreAgent != nullptr ? chore->FindAgent(context->mpChoreAgent->mAgentName) : -1;
    if (index < 0)
        index = 0;
    const Ptr<ChoreAgent> agent = chore->GetAgent(index);
    if (!agent)
        return eMetaOp_Succeed;
    ++sDepth;
    for (const std::int32_t resourceIndex : agent->mResources) {
        const Ptr<ChoreResource> resource = chore->GetResource(resourceIndex);
        if (!resource || !resource->mbEnabled)
            continue;
        void* played = resource->mhObject.GetObject();
        MetaClassDescription* type = resource->mhObject.GetTypeDescription();
        if (played == nullptr || type == nullptr)
            continue;
        std::vector<AnimationPlayRequest::TimeBlock> blocks;
        for (const ChoreResource::Block& block : resource->mBlocks)
            blocks.push_back({block.mStartTime, block.mEndTime});
        ChorePlayContext nested(*context);
        nested.mpBlocks = blocks.data();
        nested.mBlockCount = static_cast<std::int32_t>(blocks.size());
        nested.mResourceFlags = resource->mFlags.mFlags;
        nested.mpResource = resource.Get();
        Meta::PerformOperation(played, type, nullptr, eMetaOpPlay, &nested);
    }
    --sDepth;
    return eMetaOp_Succeed;
}

MetaOpResult Chore::MetaOperation_LoadDependencies(void* object, MetaClassDescription*, MetaMemberDescription*, void*) {
    auto* chore = static_cast<Chore*>(object);
    if (chore == nullptr)
        return eMetaOp_Fail;
    // A chore that plays itself, or a loop of chores, is loaded once.
    if (chore->mbLoadingDependencies)
        return eMetaOp_Succeed;
    chore->mbLoadingDependencies = true;
    chore->mDependencies.LoadDependencies();
    // A copy of the references: a load may run code that edits the chore.
    const DCArray<Ptr<ChoreResource>> resources(chore->mResources);
    MetaClassDescription* handleType = GetMetaClassDescription<HandleBase>();
    bool ok = true;
    for (const Ptr<ChoreResource>& resource : resources) {
        if (resource && !resource->mhObject.IsEmpty())
            ok &= Meta::PerformOperation(&resource->mhObject, handleType, nullptr, eMetaOpLoadDependencies, nullptr) !=
                  eMetaOp_Fail;
    }
    chore->mbLoadingDependencies = false;
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult Chore::MetaOperation_SetObjectName(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    static_cast<Chore*>(object)->mName = *static_cast<const String*>(userData);
    return eMetaOp_Succeed;
}

MetaOpResult Chore::MetaOperation_ObjectState(void* object, MetaClassDescription* description,
                                              MetaMemberDescription* member, void* userData) {
    auto* chore = static_cast<Chore*>(object);
    if (chore == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    const bool members = Meta::MetaOperation_ObjectState(object, description, member, userData) != eMetaOp_Fail;
    const bool elements = chore->ForEachElement(eMetaOpObjectState, userData);
    return members && elements ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult Chore::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                            MetaMemberDescription* member, void* userData) {
    auto* chore = static_cast<Chore*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (chore == nullptr || stream == nullptr)
        return eMetaOp_Fail;

    if (stream->IsWrite()) {
        chore->mNumResources = chore->mResources.GetSize();
        chore->mNumAgents = chore->mAgents.GetSize();
        bool ok = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
        ok &= WriteElements(chore->mResources, *stream);
        ok &= WriteElements(chore->mAgents, *stream);
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }

    chore->mResources.ClearElements();
    chore->mAgents.ClearElements();
    bool ok = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
    const std::int32_t resources = chore->mNumResources;
    const std::int32_t agents = chore->mNumAgents;
    const std::uint32_t left = stream->GetBytesLeft();
    const bool fits =
        resources >= 0 && agents >= 0 &&
        static_cast<std::uint64_t>(resources) + static_cast<std::uint64_t>(agents) <= left / kMinStoredElementBytes;
    if (!fits) {
        stream->Fail("a chore of %d resources and %d agents where %u bytes are left", resources, agents, left);
        ok = false;
    } else {
        ok &= ReadElements(chore->mResources, resources, *stream);
        ok &= ReadElements(chore->mAgents, agents, *stream);
    }
    chore->mNumResources = chore->mResources.GetSize();
    chore->mNumAgents = chore->mAgents.GetSize();
    return ok && !stream->HasFailed() ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult Chore::MetaOperation_AddToCache(void* object, MetaClassDescription*, MetaMemberDescription*,
                                             void* userData) {
    if (object == nullptr)
        return eMetaOp_Fail;
    static_cast<Chore*>(object)->mpObjInfo = static_cast<HandleObjectInfo*>(userData);
    return eMetaOp_Succeed;
}

MetaOpResult Chore::MetaOperation_CollectTyped(void* object, MetaClassDescription* description,
                                               MetaMemberDescription* member, void* userData) {
    auto* chore = static_cast<Chore*>(object);
    const auto* collect = static_cast<const Meta::CollectTyped*>(userData);
    if (chore == nullptr || collect == nullptr)
        return eMetaOp_Fail;
    if (description == nullptr)
        description = GetMetaClassDescription<Chore>();
    const bool members = Meta::MetaOperation_CollectTyped(object, description, member, userData) != eMetaOp_Fail;
    const bool wanted = description == collect->mpWanted ||
                        ((collect->mFlags & Meta::kCollectDerivedTypes) != 0 && description->IsA(collect->mpWanted));
    if (wanted)
        return members ? eMetaOp_Succeed : eMetaOp_Fail;
    const bool elements = chore->ForEachElement(eMetaOpCollectTyped, userData);
    return members && elements ? eMetaOp_Succeed : eMetaOp_Fail;
}
