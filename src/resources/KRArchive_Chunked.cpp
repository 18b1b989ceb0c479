// Chunked reads of KRArchive: stored chunk bytes are staged in one shared buffer, deciphered,
// and inflated on the job manager's workers, straight into the caller's buffer for chunks a
// read uses whole and into a small per-archive cache for the partly used chunks at its ends.

#include "core/Console.h"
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
#include <cstdio>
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
    // Made by the thread that opens the archive, not by the first reader thread that needs an
    // entry: making a pool links it into the list of all pools, which only the main thread uses.
    CacheEntryPool();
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

uint32_t KRArchive::ReadChunked(void* buffer, uint32_t count, const char* entry) {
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
        int64_t mChunk;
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
        // The chunk each job of the batch stands for, by its place among the batch's jobs.
        std::vector<int64_t> jobChunks;
        jobChunks.reserve(std::size_t(batchCount));

        // Cached chunks first: their entries may be reused by the partly used chunks below.
        std::vector<bool> fromCache(std::size_t(batchCount), false);
        for (int64_t c = chunk; c < batchEnd; ++c) {
            CacheEntry* cached = mChunkEntries[std::size_t(c)];
            if (cached == nullptr)
                continue;
            fromCache[std::size_t(c - chunk)] = true;
            const Span span = spanOf(c);
            std::memcpy(span.mpDestination, cached->mpBuffer + span.mInChunk, span.mTake);
            TouchCacheEntry(cached);
            jobChunks.push_back(c);
            mpJobSet->CompleteOne();
        }

        DelayedCopy delayed[2];
        int delayedCount = 0;
        // The first chunk of the batch that cannot be had, and why.
        int64_t badChunk = batchEnd;
        char problem[96] = "";
        uint32_t used = 0;
        for (int64_t c = chunk; c < batchEnd; ++c) {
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
                    badChunk = c;
                    std::snprintf(problem, sizeof problem, "cannot be sought to (offset %lld)",
                                  static_cast<long long>(position));
                    break;
                }
            }
            uint8_t* staging = gpStagingBuffer + used;
            const uint32_t got = mpDataFile->Read(staging, stored);
            filePosition += got;
            if (got != stored) {
                DebugOutput::Printf("Failed to read from archive data file. Expecting %d bytes, got %d bytes\n",
                                    int(stored), int(got));
                badChunk = c;
                std::snprintf(problem, sizeof problem, "cannot be read (%u of its %u stored bytes)", got, stored);
                break;
            }
            used += stored;
            if (mbEnciphered) {
                mBlowfish.InitDefaultKey();
                mBlowfish.Decrypt(staging, stored & ~uint32_t(7));
            }
            jobChunks.push_back(c);
            if (int64_t{stored} >= chunkLength) {
                // Stored raw.
                std::memcpy(span.mpDestination, staging + span.mInChunk, span.mTake);
                mpJobSet->CompleteOne();
            } else if (span.mTake == chunkLength) {
                mpJobSet->Submit(staging, stored, span.mpDestination, uint32_t(chunkLength));
            } else {
                // Only the two ends of a read are used in part.
                CacheEntry* taken = delayedCount < 2 ? TakeCacheEntry(int(c)) : nullptr;
                if (taken == nullptr) {
                    mpJobSet->CompleteOne();
                    badChunk = c;
                    std::snprintf(problem, sizeof problem, "has no room in the chunk cache");
                    break;
                }
                mpJobSet->Submit(staging, stored, taken->mpBuffer, uint32_t(chunkLength));
                delayed[delayedCount++] = {taken, c, span};
            }
        }
        // Every path waits for what it submitted before the buffers are touched again.
        for (std::size_t accounted = jobChunks.size(); accounted < std::size_t(batchCount); ++accounted)
            mpJobSet->CompleteOne();
        if (!mpJobSet->Wait()) {
            badChunk = chunk;
            std::snprintf(problem, sizeof problem, "was not inflated (the wait for the job workers failed)");
        } else if (const int failedJob = mpJobSet->FirstFailedJob(); failedJob >= 0 &&
                                                                     std::size_t(failedJob) < jobChunks.size() &&
                                                                     jobChunks[std::size_t(failedJob)] < badChunk) {
            badChunk = jobChunks[std::size_t(failedJob)];
            std::snprintf(problem, sizeof problem, "does not inflate to its %lld bytes",
                          static_cast<long long>(chunkLength));
        }
        // Jobs are placed in chunk order, so every chunk before the first failed one inflated.
        for (int i = 0; i < delayedCount; ++i) {
            const DelayedCopy& copy = delayed[i];
            if (copy.mChunk < badChunk)
                std::memcpy(copy.mSpan.mpDestination, copy.mpEntry->mpBuffer + copy.mSpan.mInChunk, copy.mSpan.mTake);
            else
                ForgetCacheEntry(copy.mpEntry);
        }
        delivered = std::max<int64_t>(0, std::min(badChunk * chunkLength, end) - start);
        if (badChunk < batchEnd) {
            const String where = entry != nullptr ? String(" (entry \"") + entry + "\")" : String();
            ConsoleLog(0, "FileSystem",
                       "KRArchive::ReadData: chunk %lld of \"%s\"%s %s; the read ends after %lld of %u bytes\n",
                       static_cast<long long>(badChunk), mPath.c_str(), where.c_str(), problem,
                       static_cast<long long>(delivered), count);
            break;
        }
        chunk = batchEnd;
    }
    mReadPosition += int32_t(delivered);
    return uint32_t(delivered);
}
