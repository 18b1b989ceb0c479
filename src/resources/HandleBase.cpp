#include "resources/HandleBase.h"

#include "core/Console.h"
#include "core/Crc.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaConversion.h"
#include "meta/MetaStream.h"
#include "resources/ObjCacheMgr.h"
#include "resources/ResourcesHooks.h"

namespace {

HandleBase* AsHandle(void* object) {
    return static_cast<HandleBase*>(object);
}

} // namespace

HandleBase& HandleBase::operator=(HandleBase&& other) noexcept {
    if (this != &other) {
        Clear();
        mpObjectInfo = std::exchange(other.mpObjectInfo, nullptr);
    }
    return *this;
}

void HandleBase::Clear() {
    HandleObjectInfo* old = std::exchange(mpObjectInfo, nullptr);
    if (old != nullptr)
        old->ModifyHandleCount(-1);
}

void HandleBase::SetObjectInfo(HandleObjectInfo* record) {
    if (record != nullptr)
        record->ModifyHandleCount(1);
    HandleObjectInfo* old = std::exchange(mpObjectInfo, record);
    if (old != nullptr)
        old->ModifyHandleCount(-1);
}

void HandleBase::SetObject(const String& name, MetaClassDescription* type) {
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    if (cache == nullptr) {
        Clear();
        return;
    }
    SetObjectInfo(cache->FindOrAddObjectInfo(name, type));
}

const String& HandleBase::GetObjectName() const {
    return mpObjectInfo != nullptr ? mpObjectInfo->GetObjectName() : String::EmptyString();
}

MetaClassDescription* HandleBase::GetTypeDescription() const {
    return mpObjectInfo != nullptr ? mpObjectInfo->GetTypeDescription() : nullptr;
}

void* HandleBase::GetObject() const {
    HandleObjectInfo* record = mpObjectInfo;
    if (record == nullptr)
        return nullptr;
    record->MarkUsed();
    if (record->GetObject() != nullptr || record->GetObjectName().empty())
        return record->GetObject();
    if (record->TestFlags(HandleObjectInfo::kLoadOnDemandMask))
        record->Load(String());
    return record->GetObject();
}

bool HandleBase::IsLoaded() const {
    if (mpObjectInfo == nullptr || mpObjectInfo->HasFailed())
        return false;
    return !mpObjectInfo->IsCacheEntry() || mpObjectInfo->TestFlags(HandleObjectInfo::kFlagLoaded);
}

bool HandleBase::HasLoadFailed() const {
    return mpObjectInfo != nullptr && mpObjectInfo->HasFailed();
}

bool HandleBase::ObjectExists() const {
    if (mpObjectInfo == nullptr)
        return false;
    if (mpObjectInfo->GetObject() != nullptr || mpObjectInfo->TestFlags(HandleObjectInfo::kExistsMask))
        return true;
    if (mpObjectInfo->HasFailed())
        return false;
    return mpObjectInfo->Locate();
}

bool HandleBase::QuickSave() const {
    return mpObjectInfo != nullptr && mpObjectInfo->QuickSave();
}

bool HandleBase::Reload(const String& fileName) const {
    return mpObjectInfo != nullptr && mpObjectInfo->Reload(fileName);
}

bool HandleBase::EqualTo(const HandleBase& other) const {
    if (mpObjectInfo == nullptr || other.mpObjectInfo == nullptr)
        return mpObjectInfo == other.mpObjectInfo;
    if (mpObjectInfo->GetObject() != nullptr && other.mpObjectInfo->GetObject() != nullptr)
        return mpObjectInfo->GetObject() == other.mpObjectInfo->GetObject();
    return mpObjectInfo == other.mpObjectInfo;
}

bool HandleBase::IsObjectCached(const void* object) {
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    if (cache == nullptr)
        return false;
    return cache->FindObjectInfoByObject(object) != ObjCacheMgr::GetNullObjectInfo();
}

const HandleBase& HandleBase::GetEmptyHandle() {
    static const HandleBase sEmpty;
    return sEmpty;
}

HandleObjectInfo* HandleBase::FindLockRecord(const String& name, MetaClassDescription* lockType) {
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    if (cache == nullptr)
        return nullptr;
    MetaClassDescription* type = MetaClassDescription::FindByExtension(name.Extension().c_str());
    HandleObjectInfo* record = nullptr;
    if (type == nullptr) {
        // No type claims the extension: only a record already cached can say what it is.
        record = cache->FindCachedObject(name);
        type = record->GetTypeDescription();
    }
    if (type == nullptr || lockType == nullptr || !type->IsA(lockType)) {
        ConsoleLog(ConsoleLevel::kNotice, ConsoleChannel::kCache,
                   "\"%s\" is not a resource of type %s; the lock is not taken.\n", name.c_str(),
                   lockType != nullptr ? lockType->GetTypeName().c_str() : "(none)");
        return nullptr;
    }
    if (record == nullptr)
        record = cache->FindOrAddObjectInfo(name, type);
    if (record == ObjCacheMgr::GetNullObjectInfo()) {
        // Cached under another type.
        ConsoleLog(ConsoleLevel::kNotice, ConsoleChannel::kCache,
                   "\"%s\" is not a resource of type %s; the lock is not taken.\n", name.c_str(),
                   lockType->GetTypeName().c_str());
        return nullptr;
    }
    return record;
}

MetaOpResult HandleBase::MetaOperation_ObjectState(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                   void* userData) {
    HandleBase* handle = AsHandle(object);
    auto* state = static_cast<Meta::ObjectState*>(userData);
    if (handle == nullptr || state == nullptr)
        return eMetaOp_Fail;
    if (handle->mpObjectInfo != nullptr) {
        const String& name = handle->GetObjectName();
        state->mCRC = CRC32(state->mCRC, name.data(), name.size());
    }
    return eMetaOp_Succeed;
}

MetaOpResult HandleBase::MetaOperation_ToString(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                void* userData) {
    HandleBase* handle = AsHandle(object);
    if (handle == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    *static_cast<String*>(userData) = handle->GetObjectName();
    return eMetaOp_Succeed;
}

MetaOpResult HandleBase::MetaOperation_Equivalence(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                   void* userData) {
    HandleBase* handle = AsHandle(object);
    auto* equivalence = static_cast<Meta::Equivalence*>(userData);
    if (handle == nullptr || equivalence == nullptr)
        return eMetaOp_Fail;
    const auto* other = static_cast<const HandleBase*>(equivalence->mpOther);
    equivalence->mbEqual = handle->EqualTo(other != nullptr ? *other : GetEmptyHandle());
    return eMetaOp_Succeed;
}

MetaOpResult HandleBase::MetaOperation_LoadDependencies(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                        void*) {
    HandleBase* handle = AsHandle(object);
    if (handle == nullptr || handle->mpObjectInfo == nullptr)
        return eMetaOp_Fail;
    // The copy keeps the record alive whatever the loads below release.
    const HandleBase hold(*handle);
    HandleObjectInfo* record = hold.mpObjectInfo;
    if (!record->Load(String()))
        return eMetaOp_Fail;
    record->ModifyLockCount(1);
    void* loaded = hold.GetObject();
    const MetaOpResult result = loaded != nullptr ? Meta::PerformOperation(loaded, record->GetTypeDescription(),
                                                                           nullptr, eMetaOpLoadDependencies, nullptr)
                                                  : eMetaOp_Fail;
    record->ModifyLockCount(-1);
    return result;
}

MetaOpResult HandleBase::MetaOperation_GetObjectName(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                     void* userData) {
    HandleBase* handle = AsHandle(object);
    if (handle == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    *static_cast<String*>(userData) = handle->GetObjectName();
    return eMetaOp_Succeed;
}

MetaOpResult HandleBase::MetaOperation_SerializeUntyped(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                        void* userData) {
    HandleBase* handle = AsHandle(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (handle == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    if (stream->IsWrite()) {
        // Only a cache entry can be found again by its name.
        String name;
        if (handle->mpObjectInfo != nullptr && handle->mpObjectInfo->IsCacheEntry())
            name = handle->GetObjectName();
        return stream->SerializeString(name) ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    String name;
    if (!stream->SerializeString(name))
        return eMetaOp_Fail;
    if (!name.empty())
        handle->SetObject(name, MetaClassDescription::FindByExtension(name.Extension().c_str()));
    return eMetaOp_Succeed;
}

MetaOpResult HandleBase::MetaOperation_ConvertFromUntyped(void* object, MetaClassDescription* description,
                                                          MetaMemberDescription* member, void* userData) {
    HandleBase* handle = AsHandle(object);
    const auto* source = static_cast<const Meta::ConvertFrom*>(userData);
    if (handle == nullptr || source == nullptr || source->mpFromObject == nullptr)
        return eMetaOp_Fail;
    if (source->mpFromObjDescription != nullptr && (source->mpFromObjDescription->mFlags & kMetaClassHandle) != 0) {
        handle->SetObjectInfo(static_cast<const HandleBase*>(source->mpFromObject)->mpObjectInfo);
        return eMetaOp_Succeed;
    }
    return Meta::MetaOperation_ConvertFrom(object, description, member, userData);
}

MetaOpResult HandleBase::SerializeTyped(HandleBase* handle, MetaClassDescription* type, MetaStream* stream) {
    if (handle == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    String name;
    if (stream->IsWrite()) {
        name = handle->GetObjectName();
        return stream->SerializeString(name) ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    if (!stream->SerializeString(name))
        return eMetaOp_Fail;
    if (!name.empty())
        handle->SetObject(name, type);
    return eMetaOp_Succeed;
}

void HandleBase::FromStringTyped(HandleBase* handle, MetaClassDescription* type, const String& text) {
    HandleBase temporary;
    temporary.SetObject(text, type);
    handle->SetObjectInfo(temporary.mpObjectInfo);
}

MetaOpResult HandleBase::ConvertFromTyped(HandleBase* handle, MetaClassDescription* targetDescription,
                                          MetaClassDescription* type, void* userData) {
    const auto* source = static_cast<const Meta::ConvertFrom*>(userData);
    if (handle == nullptr || source == nullptr || source->mpFromObject == nullptr)
        return eMetaOp_Fail;
    MetaClassDescription* from = source->mpFromObjDescription;
    if (from == ::GetMetaClassDescription<String>()) {
        FromStringTyped(handle, type, *static_cast<const String*>(source->mpFromObject));
        return eMetaOp_Succeed;
    }
    if (from != nullptr && (from->mFlags & kMetaClassHandle) != 0) {
        // A copy of the name: the source may be the target itself.
        const String name = static_cast<const HandleBase*>(source->mpFromObject)->GetObjectName();
        FromStringTyped(handle, type, name);
        return eMetaOp_Succeed;
    }
    return Meta::MetaOperation_ConvertFrom(handle, targetDescription, nullptr, userData);
}

MetaOpResult HandleBase::CreateComputedValueTyped(MetaClassDescription* handleDescription, void* userData) {
    if (userData == nullptr)
        return eMetaOp_Fail;
    const auto create = GetResourcesHooks().mpCreateComputedValue;
    *static_cast<void**>(userData) = create != nullptr ? create(handleDescription) : nullptr;
    return eMetaOp_Succeed;
}

MetaOpResult HandleBase::CreateMixerTyped(MetaClassDescription* handleDescription, void* userData) {
    const auto create = GetResourcesHooks().mpCreateMixer;
    if (create == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    return create(handleDescription, userData);
}

void HandleBase::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<HandleBase> b(description);
    b.Flags(kMetaClassHandle | kMetaClassSetOnly4);
    b.Operation<eMetaOpSerialize>(&MetaOperation_SerializeUntyped);
    b.Operation<eMetaOpConvertFrom>(&MetaOperation_ConvertFromUntyped);
    b.Operation<eMetaOpObjectState>(&MetaOperation_ObjectState);
    b.Operation<eMetaOpLoadDependencies>(&MetaOperation_LoadDependencies);
    b.Operation<eMetaOpGetObjectName>(&MetaOperation_GetObjectName);
    b.Operation<eMetaOpEquivalence>(&MetaOperation_Equivalence);
}
