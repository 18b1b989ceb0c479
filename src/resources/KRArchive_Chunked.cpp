// Chunked reads of KRArchive: stored chunk bytes are staged in one shared buffer, deciphered,
// and inflated on the job manager's workers, straight into the caller's buffer for chunks a
// read uses whole and into a small per-archive cache for the partly used chunks at its ends.

#include "core/JobManager.h"
#include "core/RawInflate.h"
#include "core/memory/EngineHeap.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "files/FileInterface.h"
#include "platform/CriticalSection.h"
#include "platform/DebugOutput.h"
#include "resources/KRArchive.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

struct KRArchive::CacheEntry {
    CacheEntry* mpPrev = nullptr;
    CacheEntry* mpNext = nullptr;
    // One inflated chunk.
    uint8_t* mpBuffer = nullptr;
    // The chunk held, or -1 when the entry holds nothing usable.
    int32_t mChunk = -1;
};

namespace {

// The read-ahead the data file is told of when a read starts, at least.
constexpr int64_t kMinReadHint = 262144;
constexpr uint32_t kReadHintLimit = 1000;

// Serialises every chunked read of the process; guards the staging buffer, every archive's
// chunk cache and the cache entry pool.
CriticalSection& ChunkedReadLock() {
    static CriticalSection lock;
    return lock;
}

uint8_t* gpStagingBuffer = nullptr;

MemoryPool& CacheEntryPool() {
    return GetClassPool<KRArchive::CacheEntry, kKRArchiveCacheEntryPool>();
}

// Without a job manager chunks inflate on the reading thread, inside Submit.
class InlineJobSet final : public JobSet {
public:
    void Begin(int /*count*/) override {
        mPosition = 0;
        mFirstFailed = -1;
    }
    bool Wait() override { return true; }
    void CompleteOne() override { ++mPosition; }
    void Submit(const void* source, uint32_t sourceLength, void* destination, uint32_t destinationCapacity) override {
        const int position = mPosition++;
        uint32_t produced = destinationCapacity;
        const bool inflated =
            RawInflate(destination, &produced, source, sourceLength) == 0 && produced == destinationCapacity;
        if (!inflated && mFirstFailed < 0)
            mFirstFailed = position;
    }
    int FirstFailedJob() const override { return mFirstFailed; }

private:
    int mPosition = 0;
    int mFirstFailed = -1;
};

} // namespace

bool KRArchive::PrepareChunkReading() {
    JobManager* manager = GetJobManager();
    mpJobSet = manager != nullptr ? manager->CreateJobSet() : std::make_unique<InlineJobSet>();
    mChunkEntries.assign(mChunkTable.size(), nullptr);
    CriticalSectionLock lock(ChunkedReadLock());
    if (gpStagingBuffer == nullptr)
        gpStagingBuffer = static_cast<uint8_t*>(EngineHeap::Alloc(kStagingBufferSize));
    return mpJobSet != nullptr && gpStagingBuffer != nullptr;
}

void KRArchive::ReleaseChunkReading() {
    CriticalSectionLock lock(ChunkedReadLock());
    // No job is pending: every read waits for its own before it returns.
    mpJobSet.reset();
    mChunkEntries.clear();
    while (CacheEntry* entry = mpCacheOldest) {
        mpCacheOldest = entry->mpNext;
        EngineHeap::Free(entry->mpBuffer);
        entry->~CacheEntry();
        CacheEntryPool().Free(entry);
    }
    mpCacheNewest = nullptr;
    mCacheEntryCount = 0;
}

void KRArchive::ReleaseStagingBufferIfUnused() {
    CriticalSectionLock lock(ChunkedReadLock());
    if (gpStagingBuffer != nullptr && IsArchiveListEmpty()) {
        EngineHeap::Free(gpStagingBuffer);
        gpStagingBuffer = nullptr;
    }
}

void KRArchive::TouchCacheEntry(CacheEntry* entry) {
    if (entry == mpCacheNewest)
        return;
    // Unlink (it is not the newest, so it has a successor)...
    if (entry->mpPrev != nullptr)
        entry->mpPrev->mpNext = entry->mpNext;
    else
        mpCacheOldest = entry->mpNext;
    entry->mpNext->mpPrev = entry->mpPrev;
    // ...and append at the newest end.
    entry->mpPrev = mpCacheNewest;
    entry->mpNext = nullptr;
    mpCacheNewest->mpNext = entry;
    mpCacheNewest = entry;
}

void KRArchive::ForgetCacheEntry(CacheEntry* entry) {
    if (entry->mChunk >= 0)
        mChunkEntries[std::size_t(entry->mChunk)] = nullptr;
    entry->mChunk = -1;
    // To the oldest end, so it is the next one reused.
    if (entry == mpCacheOldest)
        return;
    entry->mpPrev->mpNext = entry->mpNext;
    if (entry->mpNext != nullptr)
        entry->mpNext->mpPrev = entry->mpPrev;
    else
        mpCacheNewest = entry->mpPrev;
    entry->mpPrev = nullptr;
    entry->mpNext = mpCacheOldest;
    mpCacheOldest->mpPrev = entry;
    mpCacheOldest = entry;
}

KRArchive::CacheEntry* KRArchive::TakeCacheEntry(int chunk) {
    CacheEntry* entry = nullptr;
    if (mCacheEntryCount < kMaxCacheEntries) {
        void* record = CacheEntryPool().Alloc(sizeof(CacheEntry), "CacheEntry");
        if (record == nullptr)
            return nullptr;
        auto* buffer = static_cast<uint8_t*>(EngineHeap::Alloc(std::size_t(ChunkLength())));
        if (buffer == nullptr) {
            CacheEntryPool().Free(record);
            return nullptr;
        }
        entry = new (record) CacheEntry();
        entry->mpBuffer = buffer;
        entry->mpPrev = mpCacheNewest;
        if (mpCacheNewest != nullptr)
            mpCacheNewest->mpNext = entry;
        else
            mpCacheOldest = entry;
        mpCacheNewest = entry;
        ++mCacheEntryCount;
    } else {
        entry = mpCacheOldest;
        if (entry->mChunk >= 0)
            mChunkEntries[std::size_t(entry->mChunk)] = nullptr;
        TouchCacheEntry(entry);
    }
    entry->mChunk = chunk;
    mChunkEntries[std::size_t(chunk)] = entry;
    return entry;
}

uint32_t KRArchive::ReadChunked(void* buffer, uint32_t count) {
    CriticalSectionLock lock(ChunkedReadLock());
    if (mpJobSet == nullptr || mpDataFile == nullptr || gpStagingBuffer == nullptr || mChunkTable.empty() || count == 0)
        return 0;

    const int64_t chunkLength = ChunkLength();
    const int64_t streamLength = chunkLength * int64_t(mChunkTable.size());
    const int64_t start = int64_t{mReadPosition} - mDataStart;
    if (start < 0 || start >= streamLength)
        return 0;
    const int64_t end = start + std::min<int64_t>(count, streamLength - start);
    const int64_t lastChunk = (end - 1) / chunkLength;
    auto* destination = static_cast<uint8_t*>(buffer);

    // The part of the read that chunk c holds: where in the chunk, how much, where it goes.
    struct Span {
        int64_t mInChunk;
        uint32_t mTake;
        uint8_t* mpDestination;
    };
    auto spanOf = [&](int64_t c) {
        const int64_t chunkStart = c * chunkLength;
        const int64_t from = std::max(chunkStart, start);
        const int64_t to = std::min(chunkStart + chunkLength, end);
        return Span{from - chunkStart, uint32_t(to - from), destination + (from - start)};
    };
    struct DelayedCopy {
        CacheEntry* mpEntry;
        Span mSpan;
    };

    int64_t delivered = 0;
    int64_t filePosition = -1;
    bool hinted = false;
    for (int64_t chunk = start / chunkLength; chunk <= lastChunk;) {
        // A batch: the chunks whose stored bytes fit the staging buffer together (at least one).
        int64_t batchEnd = chunk;
        int64_t staged = 0;
        for (; batchEnd <= lastChunk; ++batchEnd) {
            if (mChunkEntries[std::size_t(batchEnd)] != nullptr)
                continue;
            const int64_t stored = mChunkTable[std::size_t(batchEnd)];
            if (batchEnd > chunk && staged + stored > int64_t{kStagingBufferSize})
                break;
            staged += stored;
        }
        const int batchCount = int(batchEnd - chunk);
        mpJobSet->Begin(batchCount);
        int accounted = 0;

        // Cached chunks first: their entries may be reused by the partly used chunks below.
        std::vector<bool> fromCache(std::size_t(batchCount), false);
        for (int64_t c = chunk; c < batchEnd; ++c) {
            CacheEntry* entry = mChunkEntries[std::size_t(c)];
            if (entry == nullptr)
                continue;
            fromCache[std::size_t(c - chunk)] = true;
            const Span span = spanOf(c);
            std::memcpy(span.mpDestination, entry->mpBuffer + span.mInChunk, span.mTake);
            TouchCacheEntry(entry);
            mpJobSet->CompleteOne();
            ++accounted;
        }

        DelayedCopy delayed[2];
        int delayedCount = 0;
        bool failed = false;
        uint32_t used = 0;
        for (int64_t c = chunk; c < batchEnd && !failed; ++c) {
            if (fromCache[std::size_t(c - chunk)])
                continue;
            const Span span = spanOf(c);
            const uint32_t stored = uint32_t(mChunkTable[std::size_t(c)]);
            const int64_t position = int64_t{mDataStart} + mChunkStarts[std::size_t(c)];
            if (!hinted) {
                const int64_t ahead =
                    std::max(kMinReadHint, mChunkStarts[std::size_t(lastChunk) + 1] - mChunkStarts[std::size_t(c)]);
                mpDataFile->IsRangeNearReadPosition(uint32_t(position), uint32_t(std::min<int64_t>(ahead, UINT32_MAX)),
                                                    kReadHintLimit);
                hinted = true;
            }
            if (filePosition != position) {
                filePosition = mpDataFile->Seek(int32_t(position), FileInterface::kSeekBegin);
                if (filePosition != position) {
                    DebugOutput::Printf("Failed to seek archive data file to %lld\n", static_cast<long long>(position));
                    failed = true;
                    break;
                }
            }
            uint8_t* staging = gpStagingBuffer + used;
            const uint32_t got = mpDataFile->Read(staging, stored);
            filePosition += got;
            if (got != stored) {
                DebugOutput::Printf("Failed to read from archive data file. Expecting %d bytes, got %d bytes\n",
                                    int(stored), int(got));
                failed = true;
                break;
            }
            used += stored;
            if (mbEnciphered) {
                mBlowfish.InitDefaultKey();
                mBlowfish.Decrypt(staging, stored & ~uint32_t(7));
            }
            ++accounted;
            if (int64_t{stored} >= chunkLength) {
                // Stored raw.
                std::memcpy(span.mpDestination, staging + span.mInChunk, span.mTake);
                mpJobSet->CompleteOne();
            } else if (span.mTake == chunkLength) {
                mpJobSet->Submit(staging, stored, span.mpDestination, uint32_t(chunkLength));
            } else {
                // Only the two ends of a read are used in part.
                CacheEntry* entry = delayedCount < 2 ? TakeCacheEntry(int(c)) : nullptr;
                if (entry == nullptr) {
                    mpJobSet->CompleteOne();
                    failed = true;
                    break;
                }
                mpJobSet->Submit(staging, stored, entry->mpBuffer, uint32_t(chunkLength));
                delayed[delayedCount++] = {entry, span};
            }
        }
        // Every path waits for what it submitted before the buffers are touched again.
        for (; accounted < batchCount; ++accounted)
            mpJobSet->CompleteOne();
        const bool waited = mpJobSet->Wait();
        if (failed || !waited || mpJobSet->HasFailed()) {
            // Which job failed is not known: nothing inflated in this batch is kept.
            for (int i = 0; i < delayedCount; ++i)
                ForgetCacheEntry(delayed[i].mpEntry);
            break;
        }
        for (int i = 0; i < delayedCount; ++i) {
            const Span& span = delayed[i].mSpan;
            std::memcpy(span.mpDestination, delayed[i].mpEntry->mpBuffer + span.mInChunk, span.mTake);
        }
        delivered = std::min(batchEnd * chunkLength, end) - start;
        chunk = batchEnd;
    }
    mReadPosition += int32_t(delivered);
    return uint32_t(delivered);
}
