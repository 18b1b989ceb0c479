// Memory reclaim of the object cache: least recently used objects first.

#include "core/Console.h"
#include "core/GameEngineCore.h"
#include "core/memory/EngineHeap.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/TempBuffer.h"
#include "rendercounters/RenderCounters.h"
#include "resources/ObjCacheMgr.h"
#include "resources/ResourcesHooks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

std::int32_t FramesSince(std::int32_t frame) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(GameEngineCore::GetFrameNumber()) -
                                     static_cast<std::uint32_t>(frame));
}

template <class Size> bool ReclaimOrder(const HandleObjectInfo* a, const HandleObjectInfo* b, Size size) {
    if (a->GetLastUsedFrame() != b->GetLastUsedFrame())
        return a->GetLastUsedFrame() > b->GetLastUsedFrame();
    return size(a) < size(b);
}

} // namespace

bool ObjCacheMgr::ReclaimOrderByHeapSize(const HandleObjectInfo* a, const HandleObjectInfo* b) {
    return ReclaimOrder(a, b, [](const HandleObjectInfo* r) { return r->GetHeapSizeKB(); });
}

bool ObjCacheMgr::ReclaimOrderByVramSize(const HandleObjectInfo* a, const HandleObjectInfo* b) {
    return ReclaimOrder(a, b, [](const HandleObjectInfo* r) { return r->GetVramSizeKB(); });
}

bool ObjCacheMgr::ReclaimOrderByTotalSize(const HandleObjectInfo* a, const HandleObjectInfo* b) {
    return ReclaimOrder(a, b, [](const HandleObjectInfo* r) { return r->GetHeapSizeKB() + r->GetVramSizeKB(); });
}

std::int64_t ObjCacheMgr::GetHeapInUse(int heap) {
    // Without a video budget the video memory counts against the heap.
    return std::int64_t{static_cast<std::uint32_t>(EngineHeap::GetUsedBytes(heap))} + GetVramInUse();
}

std::int64_t ObjCacheMgr::GetHeapFree(int heap) {
    // A heap without a limit reports -1, read as the largest 32-bit capacity.
    return std::int64_t{static_cast<std::uint32_t>(EngineHeap::GetLimit(heap))} - GetHeapInUse(heap);
}

std::int64_t ObjCacheMgr::GetVramInUse() {
    return RenderCounters::GetVideoMemoryInUse();
}

std::int64_t ObjCacheMgr::GetVramFree() {
    return GetVramBudget() != 0 ? GetVramBudget() - GetVramInUse() : 0;
}

int ObjCacheMgr::SortReclaimCandidates(MetaClassDescription* type, bool all, bool vram) {
    const int total = HandleObjectInfo::GetRecordCount();
    if (total <= 0)
        return 0;
    // The temp buffer aligns to 4 bytes only.
    const std::size_t needed = static_cast<std::size_t>(total) * sizeof(HandleObjectInfo*);
    std::size_t space = needed + alignof(HandleObjectInfo*);
    TempBuffer scratch(static_cast<std::uint32_t>(space));
    void* data = scratch.GetData();
    if (data == nullptr || std::align(alignof(HandleObjectInfo*), needed, data, space) == nullptr)
        return 0;
    auto** candidates = static_cast<HandleObjectInfo**>(data);

    int count = 0;
    for (HandleObjectInfo* record = HandleObjectInfo::GetFirstRecord(); record != nullptr && count < total;) {
        HandleObjectInfo* next = HandleObjectInfo::GetNextRecord(record);
        if (IsUnloadableAndIdle(record) && (vram || type == nullptr || record->GetTypeDescription() == type) &&
            (all || FramesSince(record->GetLastUsedFrame()) > 1) && (!vram || record->GetVramSizeKB() != 0)) {
            HandleObjectInfo::UnlinkRecord(record);
            candidates[count++] = record;
        }
        record = next;
    }
    std::sort(candidates, candidates + count, vram ? &ReclaimOrderByVramSize : &ReclaimOrderByTotalSize);
    // Each goes in at the head, so the list starts with the last of the sorted array.
    for (int i = 0; i < count; ++i)
        HandleObjectInfo::LinkRecordAtHead(candidates[i]);
    return count;
}

bool ObjCacheMgr::ReclaimHeap(std::int64_t bytes, int heap, MetaClassDescription* type, bool all) {
    // What no longer plays (the movies) goes first.
    if (void (*release)() = GetResourcesHooks().mpReleaseForReclaim)
        release();
    MemoryPool::ReleaseAllEmptyBlocks();

    bytes = std::max<std::int64_t>(bytes, 0);
    const std::int64_t before = GetHeapInUse(heap);
    const std::int64_t target = before - std::min(before, bytes);
    const int count = SortReclaimCandidates(type, all, false);
    HandleObjectInfo* record = HandleObjectInfo::GetFirstRecord();
    for (int i = 0; i < count && record != nullptr; ++i) {
        HandleObjectInfo* next = HandleObjectInfo::GetNextRecord(record);
        record->Unload();
        if (IsFlushable(record))
            FlushCachedObject(record);
        if (GetHeapInUse(heap) <= target)
            break;
        record = next;
    }
    HandleObjectInfo::FlushUnreferencedObjects();
    HandleObjectInfo::DeleteDeadRecords();

    const std::int64_t now = GetHeapInUse(heap);
    ConsoleLog(0, nullptr, "Reclaimed %lld bytes from heap %d (%lld bytes requested) : \n",
               static_cast<long long>(before - now), heap, static_cast<long long>(bytes));
    if (now > target)
        ConsoleLog(0, nullptr, "Failed to reclaim requested memory!\n");
    return now <= target;
}

bool ObjCacheMgr::ReclaimHeapTo(std::int64_t limit, int heap, MetaClassDescription* type) {
    const std::int64_t inUse = GetHeapInUse(heap);
    if (limit < inUse)
        return ReclaimHeap(inUse - limit, heap, type, false);
    return true;
}

bool ObjCacheMgr::ReclaimVram(std::int64_t bytes, bool all) {
    // With no video budget the figure is 0, so the walk stops after its first candidate.
    auto figure = [] { return GetVramBudget() != 0 ? GetVramInUse() : 0; };
    bytes = std::max<std::int64_t>(bytes, 0);
    const std::int64_t before = figure();
    const std::int64_t target = std::max<std::int64_t>(before - bytes, 0);
    const int count = SortReclaimCandidates(nullptr, all, true);
    HandleObjectInfo* record = HandleObjectInfo::GetFirstRecord();
    for (int i = 0; i < count && record != nullptr; ++i) {
        HandleObjectInfo* next = HandleObjectInfo::GetNextRecord(record);
        record->Unload();
        if (IsFlushable(record))
            FlushCachedObject(record);
        if (figure() <= target)
            break;
        record = next;
    }
    HandleObjectInfo::FlushUnreferencedObjects();
    HandleObjectInfo::DeleteDeadRecords();

    const std::int64_t now = figure();
    ConsoleLog(0, nullptr, "Reclaimed %lld bytes of vram (%lld bytes requested) : \n",
               static_cast<long long>(before - now), static_cast<long long>(bytes));
    if (now > target)
        ConsoleLog(0, nullptr, "Failed to reclaim requested vram!\n");
    return now <= target;
}

bool ObjCacheMgr::ReclaimVramTo(std::int64_t limit) {
    if (GetVramBudget() != 0 && limit < GetVramInUse())
        return ReclaimVram(GetVramInUse() - limit, false);
    return true;
}
