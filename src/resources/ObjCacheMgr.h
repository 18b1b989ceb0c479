#pragma once

#include "containers/IntrusiveSet.h"
#include "containers/Ptr.h"
#include "containers/Set.h"
#include "core/FunctionBase.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "meta/MetaClassDescription_Typed.h"
#include "resources/Handle.h"
#include "resources/HandleObjectInfo.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// The object cache: the one place where a resource name becomes a cache record. Records live
// in 256 buckets chosen by the top byte of the CRC-32 of the lower-cased name, ordered by name
// within a bucket; names are lower-cased (ASCII) before they are hashed, looked up or stored,
// so lookups ignore case, and a name is cached at most once, with one type.
//
// One cache at a time: its constructor makes it the process's cache (Get), creates the shared
// null record, and installs the cache's turn in every default serialise and at every render
// start; its destructor flushes everything and undoes that. Handles reach the cache only
// through Get.
//
// Names come from data files and scripts: they are used only as cache keys and, when an object
// is loaded, as file names looked up through the file system.
//
// Also here: the loading-progress call (process-wide state, driven by loads and render starts)
// and the reclaim of least recently used objects under memory pressure (nothing in the engine
// loop calls it).
//
// Main thread only; the cache takes no locks. It guards against re-entry instead.
class ObjCacheMgr {
public:
    static constexpr int kBucketCount = 256;

    ObjCacheMgr();
    ~ObjCacheMgr();
    ObjCacheMgr(const ObjCacheMgr&) = delete;
    ObjCacheMgr& operator=(const ObjCacheMgr&) = delete;

    // The process's cache, or null.
    static ObjCacheMgr* Get();
    // The shared null record (persistent, failed, no name, type or object) that lookups answer
    // when they find nothing; null while no cache exists.
    static HandleObjectInfo* GetNullObjectInfo();
    // The top byte of the CRC-32 of the name's bytes as given (no case folding).
    static std::uint32_t GetNameBucket(const String& name);

    // Lookups by name, ignoring case.
    bool ExistObject(const String& name);
    // The record, else the null record.
    HandleObjectInfo* FindCachedObject(const String& name);
    // Caches a new record for the lower-cased name, with the object when one is given (the
    // record is then loaded and the object attached, operation eMetaOpAddToCache; the cache owns it from now
    // on) or load pending without. A name already cached gives its record when the type is the
    // same, the null record when not; an empty name gives the null record. The object is taken
    // exactly when the result holds it (GetObject() is the object); otherwise the caller still
    // owns it and deletes it.
    Ptr<HandleObjectInfo> AddCachedObject(const String& name, void* object, MetaClassDescription* type);
    // The same for an object of type T made in memory, as a handle.
    template <class T> Handle<T> AddCachedObject(const String& name, T* object) {
        return Handle<T>(AddCachedObject(name, object, ::GetMetaClassDescription<T>()));
    }
    // The record of the name: the cached one (the null record when a type is given and it is
    // not the cached record's), else a new one of the given type, or of the type registered for
    // the name's extension when none is given; the null record for an empty name or when no
    // type can be found.
    HandleObjectInfo* FindOrAddObjectInfo(const String& name, MetaClassDescription* type);
    // Moves a cached record to a new name; handle counts do not change. False (nothing done)
    // when the old name is not cached or another record has the new name.
    bool RenameCachedObject(const String& oldName, const String& newName);

    // Takes the record out of the cache: unloads its object (unless it has failed or was never
    // loaded), clears the cache-entry flag and drops the cache's reference. Handles still held
    // keep the record alive outside the cache. False (nothing done) for a record the cache
    // does not hold.
    bool FlushCachedObject(HandleObjectInfo* record);
    // Clears the caller's handle, then flushes its record.
    bool FlushCachedObjectOfHandle(HandleBase& handle);

    // Unloads every object that is unloadable and idle (a cache entry with an object, neither
    // persistent nor loading, unlocked, not drawn in the current render frame): a record only
    // the cache holds is flushed, others keep their record. Returns the number of records
    // flushed or unloaded (not those Unload refuses, such as one marked for reload).
    int UnloadAllUnloadable();
    // The same restricted to records of the type.
    int UnloadAllOfType(MetaClassDescription* type);
    // Unloads all that can be (repeatedly, as unloads release handles), then flushes the cache
    // entries that are not persistent and failed or not loaded once nothing but the cache holds
    // them, then runs the pending-flush pass over every record, pending or not, and the sweep.
    // Returns what the pending-flush pass flushed.
    int FlushCache();
    // The pending-flush pass, guarded against re-entry from the unloads it causes.
    int FlushUnreferenced();
    // Once per engine frame: the pending-flush pass, then the sweep.
    void Purge();
    // Clears the persistent flag of every cache entry (shut-down).
    void ClearPersistentFlags();

    // Iteration over the cached records that have not failed, bucket by bucket in index order
    // and by name within a bucket; the null record marks the end. Flushing the current record
    // during the iteration is allowed.
    HandleObjectInfo* GetFirstCachedObject();
    HandleObjectInfo* GetNextCachedObject();
    // Adds the name of every cached record that matches the wildcard pattern ('*' any run, '?'
    // any one character but '.', letters in either case); every name when the pattern is null.
    void CollectCachedObjects(Set<String>& names, const char* pattern);
    // The record whose object is the given one; the null record when none (or for null).
    HandleObjectInfo* FindObjectInfoByObject(const void* object);
    int GetCachedObjectCount() const { return mRecordCount; }

    // Load callbacks: called on every loading update with a pointer to an int 0 and the int
    // description. The cache owns them.
    void AddLoadCallback(FunctionBase* callback);
    void RemoveLoadCallback(FunctionBase* callback);

    // The loading-progress call. Loads (and every default serialise) run UpdateLoading: the load
    // callbacks, then, while a call is set and at most every 0.15 s, the call itself through
    // ResourcesHooks::mpRunLoadingCall. Suppressed more than 10 s after start (or the last
    // resume) during the first 3 s after the call was set. Nothing runs until the render
    // device enables loading updates (RenderCounters).
    static void UpdateLoading();
    // A non-empty command becomes the call at once (at the next render start while a clear is
    // pending) and raises the render delay to at least 4. An empty one clears the current call
    // at the third render start, so the last progress stays on screen for two more frames.
    static void SetLoadingCall(const String& command);
    // At the start of each frame's rendering (RenderCountersHooks::mpRenderStart, while a cache
    // exists).
    static void AdvanceLoadingCall();
    static void ClearLoadingCall();
    static const String& GetLoadingCall();
    // The start, last-set and last-run stamps := the cycle counter (start-up and resume).
    static void ResetLoadingStamps();

    // Memory reclaim, least recently used first. Heap in use is the engine heap's bytes plus
    // the video memory in use (there is no separate video budget).
    // Unloads unloadable and idle records of the type (any type for null) last used more than
    // one frame ago (any time with all) until the heap in use has dropped by bytes; true when it
    // reached that target. Logs what it reclaimed.
    bool ReclaimHeap(std::int64_t bytes, int heap, MetaClassDescription* type, bool all);
    bool ReclaimHeapTo(std::int64_t limit, int heap, MetaClassDescription* type);
    // The video variant, over records that take video memory. With the video budget of 0 the
    // figure is 0, so it unloads at most one object.
    bool ReclaimVram(std::int64_t bytes, bool all);
    bool ReclaimVramTo(std::int64_t limit);
    static std::int64_t GetHeapInUse(int heap);
    static std::int64_t GetHeapFree(int heap);
    static std::int64_t GetVramBudget() { return 0; }
    static std::int64_t GetVramInUse();
    static std::int64_t GetVramFree();
    // Moves the reclaim candidates to the head of the global record list, least recently used
    // first and, within a frame, largest first. Returns their number.
    int SortReclaimCandidates(MetaClassDescription* type, bool all, bool vram);

    // The reclaim orderings: whether a comes before b. A later last-used frame comes first; in
    // the same frame, the smaller size (heap, video or both, in KB).
    static bool ReclaimOrderByHeapSize(const HandleObjectInfo* a, const HandleObjectInfo* b);
    static bool ReclaimOrderByVramSize(const HandleObjectInfo* a, const HandleObjectInfo* b);
    static bool ReclaimOrderByTotalSize(const HandleObjectInfo* a, const HandleObjectInfo* b);

    // The record predicates of the passes.
    static bool IsUnloadableAndIdle(const HandleObjectInfo* record);
    static bool IsFlushable(const HandleObjectInfo* record);

private:
    using Bucket = IntrusiveSet<String, HandleObjectInfo, ObjCacheBucketTag>;

    // The name index: open addressing on a hash of the lower-cased name (linear probing,
    // removal by shifting back), so a lookup compares a 32-bit key before any name. A slot is 8
    // bytes, the hash and the place of the record in a dense array, so the slots of a hundred
    // thousand names (2 MB) stay in the shared cache and a lookup in the order the names came
    // walks the array as the records were made. The buckets keep the iteration order.
    static constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
    struct IndexSlot {
        std::uint32_t mHash = 0;
        std::uint32_t mEntry = kNoEntry;
    };
    static std::uint32_t NameHash(std::string_view lowerCaseName);
    void IndexInsert(HandleObjectInfo* record);
    // Puts the slot in the first empty place of its probe run; the count is the caller's.
    void IndexPlace(const IndexSlot& slot);
    void IndexErase(HandleObjectInfo* record);
    void LinkRecord(HandleObjectInfo* record);
    void UnlinkFromBucket(HandleObjectInfo* record);

    HandleObjectInfo* Lookup(std::string_view lowerCaseName);
    HandleObjectInfo* NullRecord() const;
    // The cached record at or after the position that has not failed, moving through the
    // buckets from mIterationBucket; the null record at the end.
    HandleObjectInfo* IterateFrom(Bucket::iterator position);
    int UnloadAll(MetaClassDescription* type);

    LinkedList<FunctionBase, 0> mLoadCallbacks;
    int mRecordCount = 0;
    Bucket mBuckets[kBucketCount];
    std::vector<IndexSlot> mIndex;
    std::size_t mIndexCount = 0;
    // The indexed records; a removed one leaves its place null, for the next insert to reuse.
    // Beside each record, where its name's bytes were when it was indexed: a lookup fetches them
    // while it fetches the record, instead of after. Only ever prefetched, never read, so a name
    // changed behind the cache's back costs a wasted fetch and nothing else.
    struct IndexEntry {
        HandleObjectInfo* mpRecord = nullptr;
        const char* mpNameHint = nullptr;
    };
    std::vector<IndexEntry> mEntries;
    std::vector<std::uint32_t> mFreeEntries;
    int mIterationBucket = kBucketCount;
    HandleObjectInfo* mpIterationNode = nullptr;
    // The current record was flushed: the next step starts at mpIterationNode's successor as
    // recorded at the flush, or at the bucket's start when it had none before it.
    bool mbIterationNodeFlushed = false;
    int mFlushUnreferencedNesting = 0;
};
