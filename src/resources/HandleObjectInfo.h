#pragma once

#include "containers/IntrusiveSet.h"
#include "containers/Ptr.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

#include <cstddef>
#include <cstdint>

// The tag of the object cache's bucket hook.
struct ObjCacheBucketTag;

// The cache record of one named resource: its name and type, the object when it is in memory,
// the handles and locks on it, when it was last used and drawn, what its object takes, and its
// load state. Handles point at it; the object cache (ObjCacheMgr) keeps it in a bucket while
// the resource is cached and holds one handle reference of its own then.
//
// Every record is also on one process-wide list in creation order, which the cache's passes
// walk. A record lives until its handle count is 0 and the next sweep (DeleteDeadRecords) frees
// it. A Ptr<HandleObjectInfo> does not count: only handles, script references and the cache's
// own reference do, so the handle count says who really holds the record. Records come from the
// pool "HandleObjectInfo".
//
// Main thread only: records, counters and the list take no locks.
class HandleObjectInfo : public ListNode<HandleObjectInfo, 0>, public IntrusiveSetHook<ObjCacheBucketTag> {
public:
    // mFlags bits. The top byte holds the bucket index (top byte of the name's CRC-32).
    static constexpr std::uint32_t kFlagPersistent = 0x1; // never unloaded or flushed by the passes
    static constexpr std::uint32_t kFlagCacheEntry = 0x2; // belongs to the cache; may be unloaded and reloaded
    static constexpr std::uint32_t kFlagLoadPending = 0x1000;
    static constexpr std::uint32_t kFlagFailed = 0x2000; // loads are refused until the state is cleared
    static constexpr std::uint32_t kFlagLoaded = 0x4000;
    static constexpr std::uint32_t kFlagUnloaded = 0x8000;
    static constexpr std::uint32_t kFlagLoading = 0x10000; // re-entry guard of Load
    static constexpr std::uint32_t kFlagLocated = 0x20000; // the file was found
    static constexpr std::uint32_t kLoadOnDemandMask = kFlagLoadPending | kFlagUnloaded;
    static constexpr std::uint32_t kLoadStateMask =
        kFlagLocated | kFlagUnloaded | kFlagLoaded | kFlagFailed | kFlagLoadPending;
    // A record with any of these set (or an object) exists without asking the file system.
    static constexpr std::uint32_t kExistsMask = kFlagLocated | kFlagUnloaded | kFlagLoaded;
    static constexpr std::uint32_t kBucketShift = 24;

    // User data of operation eMetaOpLocate (locate).
    struct LocateRequest {
        String mFileName;
        bool mbFound = false;
    };

    // A new record on the pool, appended to the global list: the name as given, its bucket
    // index, type and object stored, no flags, last used -1, no handles or locks. Null when the
    // pool gives nothing. The object is not attached (operation eMetaOpAddToCache); the cache does that when
    // it enters the record. The caller gives it its first handle before any sweep can run.
    static Ptr<HandleObjectInfo> Create(const String& name, MetaClassDescription* type, void* object);

    // Records are made only by Create and freed only by the sweep.
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* memory) noexcept;
    HandleObjectInfo(const HandleObjectInfo&) = delete;
    HandleObjectInfo& operator=(const HandleObjectInfo&) = delete;

    // Adds delta and returns the new count. A decrease to 1 of a cache entry that is neither
    // persistent nor loaded, or that is to be flushed once unreferenced (a release that leaves
    // the cache as the only holder), raises the pending-flush count; a count of 0 raises the
    // dead count.
    std::int32_t ModifyHandleCount(std::int32_t delta);
    // Adds delta and returns the new count. With the object in memory, leaving 0 applies the
    // type's operation eMetaOpLock (lock) and returning to 0 operation eMetaOpUnlock (unlock).
    std::int32_t ModifyLockCount(std::int32_t delta);

    // Stores the object (the one held before is not deleted). A new object of a cache entry is
    // first attached (operation eMetaOpAddToCache, user data this record) and, when locked, locked (27).
    void SetObject(void* object);
    // Stores the name and its bucket index; the caller moves the record between buckets.
    void SetObjectName(const String& name);
    void SetPersistent(bool persistent);
    void SetUnloadable(bool unloadable);
    // Marks a loaded object nothing will ask for again (the runtime set of a transient agent that
    // is gone): the pending-flush pass flushes it, object and all, once the cache alone holds it.
    void SetFlushWhenUnreferenced();
    // Clears the load state; the next access loads.
    void MarkForReload();
    // Kilobytes rounded up, 0xFFFF for 65535 KB or more.
    void SetHeapSize(std::uint64_t bytes);
    void SetVramSize(std::uint64_t bytes);
    void SetLastRenderedFrame(std::int32_t frame) { mLastRenderedFrame = frame; }

    // Loads the object through the type's operation eMetaOpLoad (by default a meta stream on the file)
    // from fileName, or from the record's own name when it is empty. False at once while the
    // record is loading or has failed; true at once when it is loaded, or when it is outside
    // the cache and holds an object. A failure marks the record failed and logs
    // "Failed to load: <name>" on channel "Cache".
    bool Load(const String& fileName);
    // Clears the load state and loads again; the load's own result.
    bool Reload(const String& fileName);
    // Deletes the object and leaves the record to load it again on next use. Refused (false)
    // without an object, when locked, persistent, failed or load pending.
    bool Unload();
    // Asks the type (operation eMetaOpLocate; by default the file system) whether the file exists; a miss
    // marks the record failed. False for an empty name.
    bool Locate();
    // Writes the object back to the file of its name through a meta stream; loads it first when
    // needed. False when there is no object to write or no file of that name.
    bool QuickSave();

    // The pending-flush pass: when records became held by the cache alone since the last pass
    // (or always, with evenWithNothingPending), flushes every cache entry that is neither
    // persistent nor loaded (or is to be flushed once unreferenced) and held by the cache alone.
    // Returns the number flushed.
    static int FlushUnreferencedObjects(bool evenWithNothingPending = false);
    // The sweep: when handle counts reached 0 since the last sweep, frees every record of the
    // list whose count is 0, deleting an object it still holds. Returns the number freed.
    static int DeleteDeadRecords();

    // Operation eMetaOpLocate's default: asks the file system whether the request's file exists.
    static MetaOpResult LocateDefault(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                                      void* userData);

    // The global list, oldest record first.
    static HandleObjectInfo* GetFirstRecord();
    static HandleObjectInfo* GetNextRecord(const HandleObjectInfo* record);
    static int GetRecordCount();
    // Unlinks the record from the global list, or links it at the head (the reclaim's order).
    static void UnlinkRecord(HandleObjectInfo* record);
    static void LinkRecordAtHead(HandleObjectInfo* record);

    static int GetPendingFlushCount();
    static int GetDeadCount();

    const String& GetObjectName() const { return mObjectName; }
    const String& GetIntrusiveSetKey() const { return mObjectName; }
    void* GetObject() const { return mpObject; }
    MetaClassDescription* GetTypeDescription() const { return mpObjectDescription; }
    std::uint32_t GetFlags() const { return mFlags.mFlags; }
    bool TestFlags(std::uint32_t mask) const { return mFlags.Test(mask); }
    void SetFlags(std::uint32_t mask) { mFlags.Set(mask); }
    void ClearFlags(std::uint32_t mask) { mFlags.Clear(mask); }
    std::uint32_t GetBucketIndex() const { return mFlags.mFlags >> kBucketShift; }
    bool IsCacheEntry() const { return TestFlags(kFlagCacheEntry); }
    bool HasFailed() const { return TestFlags(kFlagFailed); }
    std::int32_t GetHandleCount() const { return mHandleCount; }
    std::int32_t GetLockCount() const { return mLockCount; }
    std::int32_t GetLastUsedFrame() const { return mLastUsedFrame; }
    std::int32_t GetLastRenderedFrame() const { return mLastRenderedFrame; }
    // Stamps the last-used frame with the engine frame number.
    void MarkUsed();
    std::uint16_t GetHeapSizeKB() const { return mHeapSizeKB; }
    std::uint16_t GetVramSizeKB() const { return mVramSizeKB; }

    // Members "mObjectName", "mFlags", "mHandleCount", "mLockCount"; no typed entry makes or
    // frees a record. Operations eMetaOpScriptLock and eMetaOpScriptUnlock add and release a handle reference for
    // script objects; 23 gives the name, 24 "Cached Object: " and the name.
    static void RegisterMetaClass(MetaClassDescription* description);

private:
    HandleObjectInfo(const String& name, MetaClassDescription* type, void* object);
    ~HandleObjectInfo();

    static MetaOpResult MetaOperation_AddReference(void* object, MetaClassDescription* description,
                                                   MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_ReleaseReference(void* object, MetaClassDescription* description,
                                                       MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_ToString(void* object, MetaClassDescription* description,
                                               MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_GetObjectName(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);

    // Deletes the held object through the type and forgets it.
    void DeleteObject();

public:
    // Fields the type description lists, at their places in the record.
    String mObjectName;
    void* mpObject = nullptr;
    MetaClassDescription* mpObjectDescription = nullptr;
    Flags mFlags;
    std::int32_t mLastUsedFrame = -1;
    std::int32_t mLastRenderedFrame = 0;
    std::int32_t mHandleCount = 0;
    std::int32_t mLockCount = 0;
    std::uint16_t mHeapSizeKB = 0;
    std::uint16_t mVramSizeKB = 0;

private:
    // Not one of mFlags' bits: those are the stored layout's.
    bool mbFlushWhenUnreferenced = false;

    // Whether the pending-flush pass may flush the record when the cache alone holds it.
    bool IsFlushedWhenUnreferenced() const {
        return IsCacheEntry() && !TestFlags(kFlagPersistent) && (!TestFlags(kFlagLoaded) || mbFlushWhenUnreferenced);
    }
};
META_TYPE_NAME(HandleObjectInfo, "class HandleObjectInfo");
