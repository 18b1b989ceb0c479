#include "resources/ObjCacheMgr.h"

#include "core/Console.h"
#include "meta/MetaSerialize.h"
#include "rendercounters/RenderCounters.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace {

ObjCacheMgr* gpObjCacheMgr = nullptr;
// Holds one handle reference while a cache exists. A plain pointer: a static Ptr would drop its
// reference at exit, after the record pool may already be gone.
HandleObjectInfo* gpNullObjectInfo = nullptr;

String LowerCase(const String& name) {
    String lower = name;
    lower.ToLower();
    return lower;
}

// A name lower-cased for a lookup: on the stack unless it is unusually long, so finding a cached
// record allocates nothing.
class LowerCaseKey {
public:
    explicit LowerCaseKey(const String& name) {
        char* out = mInline;
        if (name.size() > sizeof mInline) {
            mLong.resize(name.size());
            out = mLong.data();
        }
        CopyLowerCase(name.data(), name.size(), out);
        mText = std::string_view(out, name.size());
    }
    LowerCaseKey(const LowerCaseKey&) = delete;
    LowerCaseKey& operator=(const LowerCaseKey&) = delete;

    std::string_view Text() const { return mText; }

private:
    char mInline[256];
    std::string mLong;
    std::string_view mText;
};

std::uint64_t LoadWord(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

bool IsDrawnThisFrame(const HandleObjectInfo* record) {
    return record->GetLastRenderedFrame() == RenderCounters::GetRenderFrameNumber();
}

} // namespace

ObjCacheMgr::ObjCacheMgr() {
    gpObjCacheMgr = this;
    if (const Ptr<HandleObjectInfo> null = HandleObjectInfo::Create(String(), nullptr, nullptr)) {
        null->SetPersistent(true);
        null->SetFlags(HandleObjectInfo::kFlagFailed);
        null->ModifyHandleCount(1);
        gpNullObjectInfo = null.Get();
    }
}

ObjCacheMgr::~ObjCacheMgr() {
    // Nothing counts as drawn in the current frame any more, so every object can go.
    RenderCounters::RaiseRenderFrameNumber();
    if (HandleObjectInfo* null = std::exchange(gpNullObjectInfo, nullptr)) {
        null->SetPersistent(false);
        null->ModifyHandleCount(-1);
    }
    for (HandleObjectInfo* record = HandleObjectInfo::GetFirstRecord(); record != nullptr;) {
        HandleObjectInfo* next = HandleObjectInfo::GetNextRecord(record);
        if (record->IsCacheEntry() && !record->TestFlags(HandleObjectInfo::kFlagPersistent) && record->HasFailed())
            FlushCachedObject(record);
        record = next;
    }
    ClearPersistentFlags();
    FlushCache();
    // What is left is referenced from outside (or pinned): it leaves the cache for good.
    for (Bucket& bucket : mBuckets) {
        while (!bucket.empty()) {
            HandleObjectInfo& record = *bucket.begin();
            UnlinkFromBucket(&record);
            record.SetUnloadable(false);
            --mRecordCount;
            record.ModifyHandleCount(-1);
        }
    }
    HandleObjectInfo::DeleteDeadRecords();
    // Records still referenced stay valid for their handles, outside every list.
    while (HandleObjectInfo* record = HandleObjectInfo::GetFirstRecord())
        HandleObjectInfo::UnlinkRecord(record);

    if (gpObjCacheMgr == this)
        gpObjCacheMgr = nullptr;
    mLoadCallbacks.DeleteAll(
        [](const FunctionBase* callback) { return (callback->mFlags & FunctionBase::kFlagKeep) != 0; });
}

ObjCacheMgr* ObjCacheMgr::Get() {
    return gpObjCacheMgr;
}

HandleObjectInfo* ObjCacheMgr::GetNullObjectInfo() {
    return gpNullObjectInfo;
}

HandleObjectInfo* ObjCacheMgr::NullRecord() const {
    return gpNullObjectInfo;
}

std::uint32_t ObjCacheMgr::GetNameBucket(const String& name) {
    return name.CRC32(true) >> HandleObjectInfo::kBucketShift;
}

std::uint32_t ObjCacheMgr::NameHash(std::string_view lowerCaseName) {
    // Eight bytes at a time (the last word overlapping the one before it), each mixed in with
    // one multiply on the running value, then the bits spread, so the low bits that pick a slot
    // depend on every byte.
    constexpr std::uint64_t kMul = 0xC6A4A7935BD1E995ull;
    const char* bytes = lowerCaseName.data();
    const std::size_t size = lowerCaseName.size();
    std::uint64_t hash = size * kMul;
    auto mix = [&hash](std::uint64_t word) {
        word *= kMul;
        word ^= word >> 47;
        hash = (hash ^ (word * kMul)) * kMul;
    };
    if (size >= sizeof(std::uint64_t)) {
        std::size_t at = 0;
        for (; at + sizeof(std::uint64_t) < size; at += sizeof(std::uint64_t))
            mix(LoadWord(bytes + at));
        mix(LoadWord(bytes + size - sizeof(std::uint64_t)));
    } else {
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < size; ++i)
            word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
        mix(word);
    }
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    return static_cast<std::uint32_t>(hash);
}

void ObjCacheMgr::IndexInsert(HandleObjectInfo* record) {
    // At most three quarters full: probe runs stay within a cache line or two.
    if ((mIndexCount + 1) * 4 > mIndex.size() * 3) {
        std::vector<IndexSlot> old(std::max<std::size_t>(64, mIndex.size() * 2));
        old.swap(mIndex);
        for (const IndexSlot& slot : old) {
            if (slot.mEntry != kNoEntry)
                IndexPlace(slot);
        }
    }
    std::uint32_t entry;
    if (!mFreeEntries.empty()) {
        entry = mFreeEntries.back();
        mFreeEntries.pop_back();
        mEntries[entry] = {record, record->GetObjectName().data()};
    } else {
        entry = static_cast<std::uint32_t>(mEntries.size());
        mEntries.push_back({record, record->GetObjectName().data()});
    }
    IndexPlace({NameHash(std::string_view(record->GetObjectName())), entry});
    ++mIndexCount;
}

void ObjCacheMgr::IndexPlace(const IndexSlot& slot) {
    const std::size_t mask = mIndex.size() - 1;
    std::size_t i = slot.mHash & mask;
    while (mIndex[i].mEntry != kNoEntry)
        i = (i + 1) & mask;
    mIndex[i] = slot;
}

void ObjCacheMgr::IndexErase(HandleObjectInfo* record) {
    if (mIndex.empty())
        return;
    const std::uint32_t hash = NameHash(std::string_view(record->GetObjectName()));
    const std::size_t mask = mIndex.size() - 1;
    std::size_t hole = hash & mask;
    while (mIndex[hole].mEntry != kNoEntry &&
           (mIndex[hole].mHash != hash || mEntries[mIndex[hole].mEntry].mpRecord != record))
        hole = (hole + 1) & mask;
    if (mIndex[hole].mEntry == kNoEntry) {
        // Renamed behind the cache's back: find it by pointer, so no slot outlives its record.
        auto entry = std::find_if(mEntries.begin(), mEntries.end(),
                                  [record](const IndexEntry& indexed) { return indexed.mpRecord == record; });
        if (entry == mEntries.end())
            return;
        const auto place = static_cast<std::uint32_t>(entry - mEntries.begin());
        auto found =
            std::find_if(mIndex.begin(), mIndex.end(), [place](const IndexSlot& slot) { return slot.mEntry == place; });
        if (found == mIndex.end())
            return;
        hole = static_cast<std::size_t>(found - mIndex.begin());
    }
    mEntries[mIndex[hole].mEntry] = IndexEntry();
    mFreeEntries.push_back(mIndex[hole].mEntry);
    // Shift back every later slot of the run whose home is not between the hole and itself.
    for (std::size_t next = (hole + 1) & mask; mIndex[next].mEntry != kNoEntry; next = (next + 1) & mask) {
        const std::size_t home = mIndex[next].mHash & mask;
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            mIndex[hole] = mIndex[next];
            hole = next;
        }
    }
    mIndex[hole] = IndexSlot();
    --mIndexCount;
}

void ObjCacheMgr::LinkRecord(HandleObjectInfo* record) {
    mBuckets[record->GetBucketIndex()].insert_unique(*record);
    IndexInsert(record);
}

void ObjCacheMgr::UnlinkFromBucket(HandleObjectInfo* record) {
    IndexErase(record);
    Bucket& bucket = mBuckets[record->GetBucketIndex()];
    bucket.erase(bucket.iterator_to(*record));
}

HandleObjectInfo* ObjCacheMgr::Lookup(std::string_view lowerCaseName) {
    if (mIndex.empty())
        return nullptr;
    const std::uint32_t hash = NameHash(lowerCaseName);
    const std::size_t mask = mIndex.size() - 1;
    for (std::size_t i = hash & mask; mIndex[i].mEntry != kNoEntry; i = (i + 1) & mask) {
        if (mIndex[i].mHash != hash)
            continue;
        const IndexEntry& entry = mEntries[mIndex[i].mEntry];
        __builtin_prefetch(entry.mpNameHint);
        HandleObjectInfo* record = entry.mpRecord;
        if (std::string_view(record->GetObjectName()) == lowerCaseName)
            return record;
    }
    return nullptr;
}

bool ObjCacheMgr::ExistObject(const String& name) {
    const LowerCaseKey key(name);
    return Lookup(key.Text()) != nullptr;
}

HandleObjectInfo* ObjCacheMgr::FindCachedObject(const String& name) {
    const LowerCaseKey key(name);
    HandleObjectInfo* record = Lookup(key.Text());
    return record != nullptr ? record : NullRecord();
}

Ptr<HandleObjectInfo> ObjCacheMgr::AddCachedObject(const String& name, void* object, MetaClassDescription* type) {
    const String lower = LowerCase(name);
    if (lower.empty())
        return Ptr<HandleObjectInfo>(NullRecord());
    if (HandleObjectInfo* existing = Lookup(lower)) {
        // One record per name: a second record would be out of every bucket and never found.
        return Ptr<HandleObjectInfo>(existing->GetTypeDescription() == type ? existing : NullRecord());
    }
    Ptr<HandleObjectInfo> record = HandleObjectInfo::Create(lower, type, object);
    if (!record)
        return Ptr<HandleObjectInfo>(NullRecord());
    record->SetUnloadable(true);
    if (object != nullptr) {
        record->SetFlags(HandleObjectInfo::kFlagLoaded);
        Meta::PerformOperation(object, type, nullptr, eMetaOpAddToCache, record.Get());
    } else {
        record->SetFlags(HandleObjectInfo::kFlagLoadPending);
    }
    LinkRecord(record.Get());
    record->ModifyHandleCount(1); // the cache's own reference
    ++mRecordCount;
    return record;
}

HandleObjectInfo* ObjCacheMgr::FindOrAddObjectInfo(const String& name, MetaClassDescription* type) {
    if (name.empty())
        return NullRecord();
    {
        const LowerCaseKey key(name);
        if (HandleObjectInfo* existing = Lookup(key.Text()))
            return type != nullptr && existing->GetTypeDescription() != type ? NullRecord() : existing;
    }
    // Only a new record needs the name as a String.
    const String lower = LowerCase(name);
    if (type == nullptr)
        type = MetaClassDescription::FindByExtension(lower.Extension().c_str());
    if (type == nullptr)
        return NullRecord();
    return AddCachedObject(lower, nullptr, type).Get();
}

bool ObjCacheMgr::RenameCachedObject(const String& oldName, const String& newName) {
    const String oldLower = LowerCase(oldName);
    const String newLower = LowerCase(newName);
    HandleObjectInfo* record = Lookup(oldLower);
    if (record == nullptr || newLower.empty())
        return false;
    if (newLower == oldLower)
        return true;
    if (Lookup(newLower) != nullptr)
        return false;
    Bucket& bucket = mBuckets[record->GetBucketIndex()];
    if (record == mpIterationNode && !mbIterationNodeFlushed) {
        // The iteration goes on from the record's successor in its old place.
        auto next = std::next(bucket.iterator_to(*record));
        mpIterationNode = next != bucket.end() ? &*next : nullptr;
        mbIterationNodeFlushed = true;
    }
    UnlinkFromBucket(record);
    record->SetUnloadable(false);
    record->SetObjectName(newLower);
    record->SetUnloadable(true);
    LinkRecord(record);
    return true;
}

bool ObjCacheMgr::FlushCachedObject(HandleObjectInfo* record) {
    // Only a record in a bucket holds the cache's reference to drop.
    if (record == nullptr || !record->is_linked())
        return false;
    ConsoleLog(ConsoleLevel::kDetail, nullptr, "ObjCacheMgr::FlushCachedObject: Flushing \"%s\"\n",
               record->GetObjectName().c_str());
    if (!record->HasFailed() && !(record->IsCacheEntry() && !record->TestFlags(HandleObjectInfo::kFlagLoaded)))
        record->Unload();
    // Unloading ran the object's destructor, which may have flushed the record already.
    if (!record->is_linked())
        return true;
    record->SetUnloadable(false);
    Bucket& bucket = mBuckets[record->GetBucketIndex()];
    auto position = bucket.iterator_to(*record);
    if (record == mpIterationNode) {
        auto next = std::next(position);
        mpIterationNode = next != bucket.end() ? &*next : nullptr;
        mbIterationNodeFlushed = true;
    }
    UnlinkFromBucket(record);
    --mRecordCount;
    record->ModifyHandleCount(-1);
    return true;
}

bool ObjCacheMgr::FlushCachedObjectOfHandle(HandleBase& handle) {
    HandleObjectInfo* record = handle.GetObjectInfo();
    handle.Clear();
    return FlushCachedObject(record);
}

bool ObjCacheMgr::IsUnloadableAndIdle(const HandleObjectInfo* record) {
    return record->IsCacheEntry() && record->GetObject() != nullptr &&
           !record->TestFlags(HandleObjectInfo::kFlagPersistent | HandleObjectInfo::kFlagLoading) &&
           record->GetLockCount() <= 0 && !IsDrawnThisFrame(record);
}

bool ObjCacheMgr::IsFlushable(const HandleObjectInfo* record) {
    if (!record->IsCacheEntry())
        return false;
    if (record->GetObject() != nullptr &&
        (record->TestFlags(HandleObjectInfo::kFlagPersistent | HandleObjectInfo::kFlagLoading) ||
         record->GetLockCount() > 0 || IsDrawnThisFrame(record)))
        return false;
    return record->GetHandleCount() == 1;
}

int ObjCacheMgr::UnloadAll(MetaClassDescription* type) {
    int count = 0;
    for (HandleObjectInfo* record = HandleObjectInfo::GetFirstRecord(); record != nullptr;) {
        HandleObjectInfo* next = HandleObjectInfo::GetNextRecord(record);
        if (IsUnloadableAndIdle(record) && (type == nullptr || record->GetTypeDescription() == type)) {
            // Only what really went counts: FlushCache repeats while this finds any, and Unload
            // refuses a record marked for reload that still holds its object.
            const bool gone = record->GetHandleCount() == 1 ? FlushCachedObject(record) : record->Unload();
            if (gone)
                ++count;
        }
        record = next;
    }
    return count;
}

int ObjCacheMgr::UnloadAllUnloadable() {
    const int count = UnloadAll(nullptr);
    ConsoleLog(ConsoleLevel::kDetail, nullptr, "ObjCacheMgr::UnloadAllUnloadable : Unloaded %d objects\n", count);
    return count;
}

int ObjCacheMgr::UnloadAllOfType(MetaClassDescription* type) {
    if (type == nullptr)
        return 0;
    const int count = UnloadAll(type);
    ConsoleLog(ConsoleLevel::kDetail, nullptr, "ObjCacheMgr::UnloadAllOfType : Unloaded %d objects\n", count);
    return count;
}

int ObjCacheMgr::FlushCache() {
    while (UnloadAllUnloadable() > 0) {
    }

    // Failed and never-loaded entries that others still reference: the loading update may
    // release those references, and what only the cache then holds is flushed.
    bool flushed = true;
    while (flushed) {
        flushed = false;
        for (HandleObjectInfo* record = HandleObjectInfo::GetFirstRecord(); record != nullptr;) {
            if (!record->IsCacheEntry() || record->TestFlags(HandleObjectInfo::kFlagPersistent) ||
                !(record->HasFailed() || !record->TestFlags(HandleObjectInfo::kFlagLoaded)) ||
                record->GetHandleCount() == 1) {
                record = HandleObjectInfo::GetNextRecord(record);
                continue;
            }
            HandleObjectInfo* next = nullptr;
            {
                // Held through the update, which may run any script, sweeps included.
                const HandleBase hold(record);
                UpdateLoading();
                next = HandleObjectInfo::GetNextRecord(record);
            }
            if (IsFlushable(record) && FlushCachedObject(record)) {
                flushed = true;
                break;
            }
            record = next;
        }
    }

    // Records made by lookups that nobody took a handle on raised no pending flush: this pass
    // looks at every record.
    const int count = HandleObjectInfo::FlushUnreferencedObjects(true);
    HandleObjectInfo::DeleteDeadRecords();
    return count;
}

int ObjCacheMgr::FlushUnreferenced() {
    int count = 0;
    if (++mFlushUnreferencedNesting == 1)
        count = HandleObjectInfo::FlushUnreferencedObjects();
    --mFlushUnreferencedNesting;
    return count;
}

void ObjCacheMgr::Purge() {
    FlushUnreferenced();
    HandleObjectInfo::DeleteDeadRecords();
}

void ObjCacheMgr::ClearPersistentFlags() {
    for (HandleObjectInfo* record = HandleObjectInfo::GetFirstRecord(); record != nullptr;
         record = HandleObjectInfo::GetNextRecord(record)) {
        if (record->IsCacheEntry())
            record->SetPersistent(false);
    }
}

HandleObjectInfo* ObjCacheMgr::IterateFrom(Bucket::iterator position) {
    while (mIterationBucket < kBucketCount) {
        Bucket& bucket = mBuckets[mIterationBucket];
        for (; position != bucket.end(); ++position) {
            if (!position->HasFailed()) {
                mpIterationNode = &*position;
                return mpIterationNode;
            }
        }
        if (++mIterationBucket < kBucketCount)
            position = mBuckets[mIterationBucket].begin();
    }
    mpIterationNode = nullptr;
    return NullRecord();
}

HandleObjectInfo* ObjCacheMgr::GetFirstCachedObject() {
    mIterationBucket = 0;
    mbIterationNodeFlushed = false;
    return IterateFrom(mBuckets[0].begin());
}

HandleObjectInfo* ObjCacheMgr::GetNextCachedObject() {
    if (mIterationBucket >= kBucketCount)
        return NullRecord();
    Bucket& bucket = mBuckets[mIterationBucket];
    Bucket::iterator position;
    if (mbIterationNodeFlushed) {
        mbIterationNodeFlushed = false;
        position = mpIterationNode != nullptr ? bucket.iterator_to(*mpIterationNode) : bucket.end();
    } else if (mpIterationNode != nullptr) {
        position = std::next(bucket.iterator_to(*mpIterationNode));
    } else {
        position = bucket.end();
    }
    return IterateFrom(position);
}

void ObjCacheMgr::CollectCachedObjects(Set<String>& names, const char* pattern) {
    const String wildcard(pattern);
    for (Bucket& bucket : mBuckets) {
        for (HandleObjectInfo& record : bucket) {
            if (pattern == nullptr || wildcard.WildcardMatch(record.GetObjectName()))
                names.insert(record.GetObjectName());
        }
    }
}

HandleObjectInfo* ObjCacheMgr::FindObjectInfoByObject(const void* object) {
    if (object != nullptr) {
        for (Bucket& bucket : mBuckets) {
            for (HandleObjectInfo& record : bucket) {
                if (record.GetObject() == object)
                    return &record;
            }
        }
    }
    return NullRecord();
}

void ObjCacheMgr::AddLoadCallback(FunctionBase* callback) {
    if (callback != nullptr)
        mLoadCallbacks.AddTail(callback);
}

void ObjCacheMgr::RemoveLoadCallback(FunctionBase* callback) {
    if (callback != nullptr)
        mLoadCallbacks.Remove(callback);
}
