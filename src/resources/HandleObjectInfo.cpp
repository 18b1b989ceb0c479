#include "resources/HandleObjectInfo.h"

#include "core/Console.h"
#include "core/Crc.h"
#include "core/GameEngineCore.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "rendercounters/RenderCounters.h"
#include "resources/FileSysBase.h"
#include "resources/HandleBase.h"
#include "resources/ObjCacheMgr.h"
#include "resources/ResourcesHooks.h"

#include <algorithm>

namespace {

LinkedList<HandleObjectInfo, 0>& GlobalList() {
    static LinkedList<HandleObjectInfo, 0> sList;
    return sList;
}

int gPendingFlushCount = 0;
int gDeadCount = 0;

MemoryPool& RecordPool() {
    return GetClassPool<HandleObjectInfo, kHandleObjectInfoPool>();
}

std::uint16_t Kilobytes(std::uint64_t bytes) {
    const std::uint64_t kilobytes = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(kilobytes, 0xFFFF));
}

std::uint32_t NameBucket(const String& name) {
    return name.CRC32(true) >> HandleObjectInfo::kBucketShift;
}

} // namespace

void* HandleObjectInfo::operator new(std::size_t) noexcept {
    return RecordPool().Alloc(sizeof(HandleObjectInfo), "HandleObjectInfo");
}

void HandleObjectInfo::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        RecordPool().Free(memory);
}

HandleObjectInfo::HandleObjectInfo(const String& name, MetaClassDescription* type, void* object)
    : mObjectName(name), mpObject(object), mpObjectDescription(type),
      // A new record must not count as drawn in the current render frame.
      mLastRenderedFrame(
          static_cast<std::int32_t>(static_cast<std::uint32_t>(RenderCounters::GetRenderFrameNumber()) - 1u)) {
    mFlags.mFlags = NameBucket(name) << kBucketShift;
}

HandleObjectInfo::~HandleObjectInfo() = default;

Ptr<HandleObjectInfo> HandleObjectInfo::Create(const String& name, MetaClassDescription* type, void* object) {
    HandleObjectInfo* record = new HandleObjectInfo(name, type, object);
    if (record == nullptr)
        return Ptr<HandleObjectInfo>();
    GlobalList().AddTail(record);
    return Ptr<HandleObjectInfo>(record);
}

std::int32_t HandleObjectInfo::ModifyHandleCount(std::int32_t delta) {
    mHandleCount += delta;
    if (mHandleCount == 1 && delta < 0 && IsFlushedWhenUnreferenced())
        ++gPendingFlushCount;
    if (mHandleCount == 0)
        ++gDeadCount;
    return mHandleCount;
}

std::int32_t HandleObjectInfo::ModifyLockCount(std::int32_t delta) {
    const std::int32_t before = mLockCount;
    mLockCount += delta;
    if (mpObject != nullptr) {
        if (before <= 0 && mLockCount > 0)
            Meta::PerformOperation(mpObject, mpObjectDescription, nullptr, eMetaOpLock, nullptr);
        else if (before > 0 && mLockCount <= 0)
            Meta::PerformOperation(mpObject, mpObjectDescription, nullptr, eMetaOpUnlock, nullptr);
    }
    return mLockCount;
}

void HandleObjectInfo::SetObject(void* object) {
    if (object == mpObject)
        return;
    if (object != nullptr && IsCacheEntry()) {
        Meta::PerformOperation(object, mpObjectDescription, nullptr, eMetaOpAddToCache, this);
        if (mLockCount > 0)
            Meta::PerformOperation(object, mpObjectDescription, nullptr, eMetaOpLock, nullptr);
    }
    mpObject = object;
}

void HandleObjectInfo::SetObjectName(const String& name) {
    mObjectName = name;
    mFlags.mFlags = (mFlags.mFlags & ((1u << kBucketShift) - 1u)) | (NameBucket(name) << kBucketShift);
}

void HandleObjectInfo::SetPersistent(bool persistent) {
    persistent ? SetFlags(kFlagPersistent) : ClearFlags(kFlagPersistent);
}

void HandleObjectInfo::SetUnloadable(bool unloadable) {
    unloadable ? SetFlags(kFlagCacheEntry) : ClearFlags(kFlagCacheEntry);
}

void HandleObjectInfo::SetFlushWhenUnreferenced() {
    mbFlushWhenUnreferenced = true;
    if (mHandleCount == 1 && IsFlushedWhenUnreferenced())
        ++gPendingFlushCount;
}

void HandleObjectInfo::MarkForReload() {
    ClearFlags(kLoadStateMask);
    SetFlags(kFlagLoadPending);
}

void HandleObjectInfo::SetHeapSize(std::uint64_t bytes) {
    mHeapSizeKB = Kilobytes(bytes);
}

void HandleObjectInfo::SetVramSize(std::uint64_t bytes) {
    mVramSizeKB = Kilobytes(bytes);
}

void HandleObjectInfo::MarkUsed() {
    mLastUsedFrame = GameEngineCore::GetFrameNumber();
}

void HandleObjectInfo::DeleteObject() {
    void* object = mpObject;
    mpObject = nullptr;
    if (object != nullptr && mpObjectDescription != nullptr)
        mpObjectDescription->Delete(object);
}

bool HandleObjectInfo::Load(const String& fileName) {
    if (TestFlags(kFlagLoading))
        return false;
    // The load runs loading updates and types' code, which may flush this record from the
    // cache; the reference keeps it from the sweep until the load is done.
    const HandleBase self(this);
    if (!TestFlags(kFlagFailed | kFlagLoaded)) {
        if (ObjCacheMgr* cache = ObjCacheMgr::Get())
            cache->FlushUnreferenced();
    }
    if (TestFlags(kFlagFailed) || mpObjectDescription == nullptr)
        return false;
    MarkUsed();
    // An object made in memory for a record outside the cache has no file to come from: it is
    // what the record holds, not a stale copy to replace.
    if (TestFlags(kFlagLoaded) || (mpObject != nullptr && !IsCacheEntry()))
        return true;

    SetFlags(kFlagLoading);
    ObjCacheMgr::UpdateLoading();
    ClearFlags(kLoadStateMask);
    DeleteObject(); // a stale object left behind

    Meta::LoadRequest request;
    request.mFileName = fileName.empty() ? mObjectName : fileName;
    Meta::PerformOperation(nullptr, mpObjectDescription, nullptr, eMetaOpLoad, &request);
    if (request.mbLoaded) {
        SetFlags(kFlagLoaded | kFlagLocated);
        SetObject(request.mpObject);
        if (!fileName.empty() && mpObject != nullptr) {
            String name = mObjectName;
            Meta::PerformOperation(mpObject, mpObjectDescription, nullptr, eMetaOpSetObjectName, &name);
        }
    } else {
        SetFlags(kFlagFailed);
    }

    if (HasFailed()) {
        ConsoleLog(ConsoleLevel::kNotice, ConsoleChannel::kCache, "Failed to load: %s\n", mObjectName.c_str());
    } else {
        SetHeapSize(static_cast<std::uint64_t>(std::max<std::int32_t>(request.mBytesConsumed, 0)));
        ConsoleLog(ConsoleLevel::kDetail, ConsoleChannel::kCache, "Loaded: %s\n", mObjectName.c_str());
    }
    ClearFlags(kFlagLoading);
    return !HasFailed();
}

bool HandleObjectInfo::Reload(const String& fileName) {
    MarkForReload();
    return Load(fileName);
}

bool HandleObjectInfo::Unload() {
    if (mpObject == nullptr || mLockCount > 0 || TestFlags(kFlagFailed | kFlagLoadPending | kFlagPersistent))
        return false;
    const std::int32_t age = static_cast<std::int32_t>(static_cast<std::uint32_t>(GameEngineCore::GetFrameNumber()) -
                                                       static_cast<std::uint32_t>(mLastUsedFrame));
    ConsoleLog(ConsoleLevel::kDetail, nullptr, "HandleObjectInfo::Unload : Unloading: %s (%d frames old.)\n",
               mObjectName.c_str(), age);
    ClearFlags(kFlagLoaded);
    SetFlags(kLoadOnDemandMask);
    MarkUsed();
    DeleteObject();
    return true;
}

bool HandleObjectInfo::Locate() {
    if (mObjectName.empty())
        return false;
    LocateRequest request;
    request.mFileName = mObjectName;
    MetaOperation locate = mpObjectDescription != nullptr ? mpObjectDescription->FindOperation(eMetaOpLocate) : nullptr;
    if (locate == nullptr)
        locate = &LocateDefault;
    locate(nullptr, mpObjectDescription, nullptr, &request);
    if (request.mbFound) {
        SetFlags(kFlagLocated);
        return true;
    }
    ClearFlags(kFlagLocated);
    SetFlags(kFlagFailed);
    return false;
}

MetaOpResult HandleObjectInfo::LocateDefault(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* request = static_cast<LocateRequest*>(userData);
    if (request == nullptr)
        return eMetaOp_Fail;
    FileSysBase* fileSystem = FileSysBase::Get();
    request->mbFound = fileSystem != nullptr && fileSystem->FileExists(request->mFileName);
    return eMetaOp_Succeed;
}

bool HandleObjectInfo::QuickSave() {
    const HandleBase self(this);
    if (HasFailed() || (IsCacheEntry() && !TestFlags(kFlagLoaded)))
        Load(String());

    String path = mObjectName;
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr || !fileSystem->CanResolvePath(&path)) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "HandleObjectInfo::QuickSave: No file named \"%s\" could be found!\n", mObjectName.c_str());
        return false;
    }
    // QuickSave of the engine's main preferences goes to the application.
    const ResourcesHooks& hooks = GetResourcesHooks();
    if (hooks.mpGetPrefsRecord != nullptr && hooks.mpGetPrefsRecord() == this) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "HandleObjectInfo::QuickSave: Saved to \"%s\".\n", mObjectName.c_str());
        return hooks.mpSavePrefs != nullptr && hooks.mpSavePrefs();
    }

    MarkUsed();
    if (mpObject == nullptr && !mObjectName.empty() && TestFlags(kLoadOnDemandMask))
        Load(String());
    // Without an object the stream would replace the file with an empty one.
    if (mpObject == nullptr)
        return false;
    MetaStream stream;
    if (!stream.Open(path, MetaStream::eModeWrite))
        return false;
    // A serialise that failed half way would replace a good file with a broken one.
    if (Meta::PerformSerialize(mpObject, mpObjectDescription, nullptr, stream) == eMetaOp_Fail || stream.HasFailed()) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "HandleObjectInfo::QuickSave: \"%s\" could not be written; the file is kept.\n",
                   mObjectName.c_str());
        stream.Abandon();
        return false;
    }
    return stream.Close();
}

int HandleObjectInfo::FlushUnreferencedObjects(bool evenWithNothingPending) {
    const int pending = gPendingFlushCount;
    gPendingFlushCount = 0;
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    if ((pending <= 0 && !evenWithNothingPending) || cache == nullptr)
        return 0;
    int flushed = 0;
    for (HandleObjectInfo* record = GlobalList().GetHead(); record != nullptr;) {
        HandleObjectInfo* next = GlobalList().Next(record);
        if (record->IsFlushedWhenUnreferenced() && record->mHandleCount == 1 && cache->FlushCachedObject(record))
            ++flushed;
        record = next;
    }
    return flushed;
}

int HandleObjectInfo::DeleteDeadRecords() {
    const int dead = gDeadCount;
    gDeadCount = 0;
    if (dead <= 0)
        return 0;
    int deleted = 0;
    for (HandleObjectInfo* record = GlobalList().GetHead(); record != nullptr;) {
        HandleObjectInfo* next = GlobalList().Next(record);
        if (record->mHandleCount == 0) {
            GlobalList().Remove(record);
            // Nobody can reach the object any more: a record made for an object that was never
            // cached, or one flushed while its object could not be unloaded.
            record->DeleteObject();
            delete record;
            ++deleted;
        }
        record = next;
    }
    return deleted;
}

HandleObjectInfo* HandleObjectInfo::GetFirstRecord() {
    return GlobalList().GetHead();
}

HandleObjectInfo* HandleObjectInfo::GetNextRecord(const HandleObjectInfo* record) {
    return LinkedList<HandleObjectInfo, 0>::Next(record);
}

int HandleObjectInfo::GetRecordCount() {
    return GlobalList().GetCount();
}

void HandleObjectInfo::UnlinkRecord(HandleObjectInfo* record) {
    GlobalList().Remove(record);
}

void HandleObjectInfo::LinkRecordAtHead(HandleObjectInfo* record) {
    GlobalList().AddHead(record);
}

int HandleObjectInfo::GetPendingFlushCount() {
    return gPendingFlushCount;
}

int HandleObjectInfo::GetDeadCount() {
    return gDeadCount;
}

MetaOpResult HandleObjectInfo::MetaOperation_AddReference(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                          void*) {
    if (object != nullptr)
        static_cast<HandleObjectInfo*>(object)->ModifyHandleCount(1);
    return eMetaOp_Succeed;
}

MetaOpResult HandleObjectInfo::MetaOperation_ReleaseReference(void* object, MetaClassDescription*,
                                                              MetaMemberDescription*, void*) {
    if (object != nullptr)
        static_cast<HandleObjectInfo*>(object)->ModifyHandleCount(-1);
    return eMetaOp_Succeed;
}

MetaOpResult HandleObjectInfo::MetaOperation_ToString(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                      void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    *static_cast<String*>(userData) = static_cast<HandleObjectInfo*>(object)->mObjectName;
    return eMetaOp_Succeed;
}

MetaOpResult HandleObjectInfo::MetaOperation_GetObjectName(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                           void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    *static_cast<String*>(userData) = "Cached Object: " + static_cast<HandleObjectInfo*>(object)->mObjectName;
    return eMetaOp_Succeed;
}

void HandleObjectInfo::RegisterMetaClass(MetaClassDescription* description) {
    // Records are made only by the cache: the registry can neither make nor free one.
    static constexpr MetaTypedEntries kNoEntries{};
    MetaClassBuilder<HandleObjectInfo> b(description);
    b.TypedEntries(&kNoEntries);
    b.Member<&HandleObjectInfo::mObjectName>("mObjectName");
    b.Member<&HandleObjectInfo::mFlags>("mFlags");
    b.Member<&HandleObjectInfo::mHandleCount, int>("mHandleCount");
    b.Member<&HandleObjectInfo::mLockCount, int>("mLockCount");
    b.Operation<eMetaOpScriptLock>(&MetaOperation_AddReference);
    b.Operation<eMetaOpScriptUnlock>(&MetaOperation_ReleaseReference);
    b.Operation<eMetaOpToString>(&MetaOperation_ToString);
    b.Operation<eMetaOpGetObjectName>(&MetaOperation_GetObjectName);
}
