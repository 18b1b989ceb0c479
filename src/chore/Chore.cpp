#include "chore/Chore.h"

#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include <new>

namespace {

// A stored element holds at least the u32 length of its one text, with or without a size block.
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

MetaOpResult Chore::MetaOperation_Play(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Fail;
}

MetaOpResult Chore::MetaOperation_LoadDependencies(void* object, MetaClassDescription*, MetaMemberDescription*, void*) {
    auto* chore = static_cast<Chore*>(object);
    if (chore == nullptr)
        return eMetaOp_Fail;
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
