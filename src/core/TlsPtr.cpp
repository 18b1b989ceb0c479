#include "core/TlsPtr.h"

#include <atomic>
#include <utility>

namespace {

std::atomic<uint64_t> gNextSlotSerial{1};

struct CacheEntry {
    uint64_t mSerial;
    void* mpObject;
};

// The calling thread's objects, by slot serial. Entries of destroyed slots stay behind but
// can never match, since serials are not reused.
std::vector<CacheEntry>& ThreadCache() {
    thread_local std::vector<CacheEntry> cache;
    return cache;
}

} // namespace

TlsPtrBase::TlsPtrBase() : mSerial(gNextSlotSerial.fetch_add(1)) {}

TlsPtrBase::~TlsPtrBase() = default;

void* TlsPtrBase::GetObjectPointer() {
    std::vector<CacheEntry>& cache = ThreadCache();
    for (const CacheEntry& entry : cache)
        if (entry.mSerial == mSerial)
            return entry.mpObject;
    void* object = CreateObject();
    if (object == nullptr)
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mObjects.push_back(object);
    }
    cache.push_back({mSerial, object});
    return object;
}

void TlsPtrBase::DestroyAll() {
    std::vector<void*> objects;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        objects.swap(mObjects);
        mSerial = gNextSlotSerial.fetch_add(1);
    }
    for (void* object : objects)
        DestroyObject(object);
}
