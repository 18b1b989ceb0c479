// Chunked reads of KRArchive: stored chunk bytes are staged in a buffer the reading thread takes
// for the read, then deciphered and inflated as jobs (on the job manager's workers and on the
// reading thread), straight into the caller's buffer for chunks a read uses whole and into a
// small per-archive cache for the partly used chunks at its ends. Reads of different archives
// run side by side: each holds only its own archive's lock.

#include "core/Console.h"
#include "core/JobManager.h"
#include "core/RawInflate.h"
#include "core/memory/EngineHeap.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "files/FileInterface.h"
#include "platform/CriticalSection.h"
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

// Staging buffers not in use by a read. A read takes one and gives it back, so there are as many
// as reads ever ran at once; they are freed once no archive object is left.
CriticalSection& StagingLock() {
    static CriticalSection lock;
    return lock;
}

std::vector<uint8_t*>& FreeStagingBuffers() {
    static std::vector<uint8_t*> buffers;
    return buffers;
}

uint8_t* TakeStagingBuffer() {
    CriticalSectionLock lock(StagingLock());
    std::vector<uint8_t*>& buffers = FreeStagingBuffers();
    if (!buffers.empty()) {
        uint8_t* buffer = buffers.back();
        buffers.pop_back();
        return buffer;
    }
    // Room to give every buffer back without allocating then.
    buffers.reserve(buffers.capacity() + 1);
    return static_cast<uint8_t*>(EngineHeap::Alloc(KRArchive::kStagingBufferSize));
}

void GiveBackStagingBuffer(uint8_t* buffer) {
    if (buffer == nullptr)
        return;
    CriticalSectionLock lock(StagingLock());
    FreeStagingBuffers().push_back(buffer);
}

// The pool has no lock of its own and reads of different archives take entries at once.
CriticalSection& CacheEntryPoolLock() {
    static CriticalSection lock;
    return lock;
}

// A job's prepare step: the stored bytes' whole blocks deciphered in place with the archive's
// keyed cipher, which no one changes while the read's jobs run.
void DecipherStored(const void* cipher, void* bytes, uint32_t length) {
    static_cast<const Blowfish*>(cipher)->Decrypt(bytes, length & ~uint32_t(7));
}

// A job for an enciphered chunk stored raw: its whole blocks deciphered where they are staged,
// then the read's part of it copied out.
void DecipherRawChunk(const void* context, int /*index*/) {
    const auto& job = *static_cast<const KRArchive::RawChunkJob*>(context);
    DecipherStored(job.mpCipher, job.mpStaged, job.mStored);
    std::memcpy(job.mpDestination, job.mpStaged + job.mInChunk, job.mTake);
}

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
    const std::shared_ptr<JobManager> manager = GetJobManager();
    for (std::unique_ptr<JobSet>& jobs : mpJobSets)
        jobs = manager != nullptr ? manager->CreateJobSet() : std::make_unique<InlineJobSet>();
    mChunkEntries.assign(mChunkTable.size(), nullptr);
    // At least one staging buffer exists from the first chunked archive on.
    uint8_t* staging = TakeStagingBuffer();
    GiveBackStagingBuffer(staging);
    return mpJobSets[0] != nullptr && mpJobSets[1] != nullptr && staging != nullptr;
}

void KRArchive::ReleaseChunkReading() {
    // Under the archive's lock, which every read holds: no job of this archive is pending.
    CriticalSectionLock lock(mLock);
    for (std::unique_ptr<JobSet>& jobs : mpJobSets)
        jobs.reset();
    mChunkEntries.clear();
    while (CacheEntry* entry = mpCacheOldest) {
        mpCacheOldest = entry->mpNext;
        EngineHeap::Free(entry->mpBuffer);
        entry->~CacheEntry();
        CriticalSectionLock poolLock(CacheEntryPoolLock());
        CacheEntryPool().Free(entry);
    }
    mpCacheNewest = nullptr;
    mCacheEntryCount = 0;
}

void KRArchive::ReleaseStagingBufferIfUnused() {
    CriticalSectionLock lock(StagingLock());
    if (!IsArchiveListEmpty())
        return;
    std::vector<uint8_t*>& buffers = FreeStagingBuffers();
    for (uint8_t* buffer : buffers)
        EngineHeap::Free(buffer);
    buffers.clear();
    buffers.shrink_to_fit();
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
        void* record = nullptr;
        {
            CriticalSectionLock poolLock(CacheEntryPoolLock());
            record = CacheEntryPool().Alloc(sizeof(CacheEntry), "CacheEntry");
        }
        if (record == nullptr)
            return nullptr;
        auto* buffer = static_cast<uint8_t*>(EngineHeap::Alloc(std::size_t(ChunkLength())));
        if (buffer == nullptr) {
            CriticalSectionLock poolLock(CacheEntryPoolLock());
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

// One chunked read: the chunks it spans, the two batches in flight and where it failed. Two
// batches are in flight at once, each with its own job set and staging buffer: the reading thread
// stages the next batch while the workers still inflate the last one, so no worker idles at a
// batch's end.
class KRArchive::ChunkRead {
public:
    ChunkRead(KRArchive& archive, uint8_t* destination, uint32_t count, const char* entry, int64_t start,
              int64_t streamLength)
        : mArchive(archive), mpDestination(destination), mCount(count), mpEntry(entry),
          mChunkLength(archive.ChunkLength()), mStart(start),
          mEnd(start + std::min<int64_t>(count, streamLength - start)), mFirstChunk(start / mChunkLength),
          mLastChunk((mEnd - 1) / mChunkLength) {}
    ~ChunkRead() {
        // Given back in the order the read took them.
        GiveBackStagingBuffer(mpStaging[1]);
        GiveBackStagingBuffer(mpStaging[0]);
    }
    ChunkRead(const ChunkRead&) = delete;
    ChunkRead& operator=(const ChunkRead&) = delete;

    // The bytes read; a failure is logged once.
    uint32_t Run();

private:
    // The part of the read that a chunk holds: where in the chunk, how much, where it goes.
    struct Span {
        int64_t mInChunk;
        uint32_t mTake;
        uint8_t* mpDestination;
    };
    // A partly used chunk, inflated into a cache entry and copied out once its job is done.
    struct DelayedCopy {
        CacheEntry* mpEntry;
        int64_t mChunk;
        Span mSpan;
    };
    struct Batch {
        JobSet* mpJobs = nullptr;
        std::vector<int64_t>* mpJobChunks = nullptr;
        std::vector<RawChunkJob>* mpRawChunks = nullptr;
        uint8_t* mpStaging = nullptr;
        int64_t mFirst = 0;
        int64_t mEnd = 0;
        DelayedCopy mDelayed[2];
        int mDelayedCount = 0;
        // The first chunk of the batch that cannot be had, and why.
        int64_t mBadChunk = 0;
        char mProblem[96] = "";
    };

    Span SpanOf(int64_t chunk) const {
        const int64_t chunkStart = chunk * mChunkLength;
        const int64_t from = std::max(chunkStart, mStart);
        const int64_t to = std::min(chunkStart + mChunkLength, mEnd);
        return Span{from - chunkStart, uint32_t(to - from), mpDestination + (from - mStart)};
    }
    void CopyFromCache(int64_t chunk) {
        CacheEntry* cached = mArchive.mChunkEntries[std::size_t(chunk)];
        const Span span = SpanOf(chunk);
        std::memcpy(span.mpDestination, cached->mpBuffer + span.mInChunk, span.mTake);
        mArchive.TouchCacheEntry(cached);
    }
    bool IsAllCached() const;
    // The chunks after the first, from chunk on, whose stored bytes fit the staging buffer
    // together with it: the end of the batch that starts at chunk.
    int64_t FindBatchEnd(int64_t chunk) const;
    // Stages the chunks of a batch from chunk on and submits their jobs; false when no staging
    // buffer could be had.
    bool StartBatch(int which, int64_t chunk);
    // Stages one chunk that is not cached and submits its job; false (the problem noted) when it
    // cannot be read or has no room.
    bool StageChunk(Batch& batch, int64_t chunk, uint32_t* used, std::size_t* rawCount);
    // Waits for the batch's jobs and makes the delayed copies of the chunks before its first
    // failure; false when the batch failed.
    bool FinishBatch(Batch& batch);
    // Runs the batches in turn; the batch that failed, or null.
    const Batch* RunBatches();
    uint32_t Deliver(const Batch* failed);

    KRArchive& mArchive;
    uint8_t* mpDestination;
    uint32_t mCount;
    const char* mpEntry;
    int64_t mChunkLength;
    int64_t mStart;
    int64_t mEnd;
    int64_t mFirstChunk;
    int64_t mLastChunk;
    Batch mBatches[2];
    // Taken for the batches when they first start.
    uint8_t* mpStaging[2] = {nullptr, nullptr};
    bool mbStagingTaken[2] = {false, false};
    int64_t mFilePosition = -1;
    bool mbHinted = false;
};

bool KRArchive::ChunkRead::IsAllCached() const {
    for (int64_t c = mFirstChunk; c <= mLastChunk; ++c) {
        if (mArchive.mChunkEntries[std::size_t(c)] == nullptr)
            return false;
    }
    return true;
}

uint32_t KRArchive::ChunkRead::Run() {
    // Small reads mostly land in cached chunks: copies only, no staging and no job set.
    if (IsAllCached()) {
        for (int64_t c = mFirstChunk; c <= mLastChunk; ++c)
            CopyFromCache(c);
        mArchive.mReadPosition += int32_t(mEnd - mStart);
        return uint32_t(mEnd - mStart);
    }
    if (mArchive.mbEnciphered)
        mArchive.mBlowfish.InitDefaultKey();
    for (int i = 0; i < 2; ++i) {
        mBatches[i].mpJobs = mArchive.mpJobSets[i].get();
        mBatches[i].mpJobChunks = &mArchive.mBatchJobChunks[i];
        mBatches[i].mpRawChunks = &mArchive.mBatchRawChunks[i];
    }
    mpStaging[0] = TakeStagingBuffer();
    mbStagingTaken[0] = true;
    if (!StartBatch(0, mFirstChunk)) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "KRArchive::ReadData: no memory to stage the chunks of \"%s\"\n", mArchive.mPath.c_str());
        return 0;
    }
    return Deliver(RunBatches());
}

int64_t KRArchive::ChunkRead::FindBatchEnd(int64_t chunk) const {
    int64_t batchEnd = chunk;
    int64_t staged = 0;
    for (; batchEnd <= mLastChunk; ++batchEnd) {
        if (mArchive.mChunkEntries[std::size_t(batchEnd)] != nullptr)
            continue;
        const int64_t stored = mArchive.mChunkTable[std::size_t(batchEnd)];
        if (batchEnd > chunk && staged + stored > int64_t{kStagingBufferSize})
            break;
        staged += stored;
    }
    return batchEnd;
}

bool KRArchive::ChunkRead::StartBatch(int which, int64_t chunk) {
    Batch& batch = mBatches[which];
    if (!mbStagingTaken[which]) {
        mpStaging[which] = TakeStagingBuffer();
        mbStagingTaken[which] = true;
    }
    batch.mpStaging = mpStaging[which];
    if (batch.mpStaging == nullptr)
        return false;
    const int64_t batchEnd = FindBatchEnd(chunk);
    batch.mFirst = chunk;
    batch.mEnd = batchEnd;
    batch.mBadChunk = batchEnd;
    batch.mDelayedCount = 0;
    const int batchCount = int(batchEnd - chunk);
    JobSet& jobs = *batch.mpJobs;
    jobs.Begin(batchCount);
    // The chunk each job of the batch stands for, by its place among the batch's jobs.
    std::vector<int64_t>& jobChunks = *batch.mpJobChunks;
    jobChunks.clear();
    std::vector<uint8_t>& fromCache = mArchive.mBatchFromCache;
    fromCache.assign(std::size_t(batchCount), 0);
    // Sized before any job holds an element: the jobs keep pointers into it.
    std::vector<RawChunkJob>& rawChunks = *batch.mpRawChunks;
    if (mArchive.mbEnciphered && rawChunks.size() < std::size_t(batchCount))
        rawChunks.resize(std::size_t(batchCount));

    // Cached chunks first: their entries may be reused by the partly used chunks below.
    for (int64_t c = chunk; c < batchEnd; ++c) {
        if (mArchive.mChunkEntries[std::size_t(c)] == nullptr)
            continue;
        fromCache[std::size_t(c - chunk)] = 1;
        CopyFromCache(c);
        jobChunks.push_back(c);
        jobs.CompleteOne();
    }
    uint32_t used = 0;
    std::size_t rawCount = 0;
    for (int64_t c = chunk; c < batchEnd; ++c) {
        if (fromCache[std::size_t(c - chunk)] == 0 && !StageChunk(batch, c, &used, &rawCount))
            break;
    }
    // Every path waits for what it submitted before the buffers are touched again.
    for (std::size_t accounted = jobChunks.size(); accounted < std::size_t(batchCount); ++accounted)
        jobs.CompleteOne();
    return true;
}

bool KRArchive::ChunkRead::StageChunk(Batch& batch, int64_t c, uint32_t* used, std::size_t* rawCount) {
    FileInterface& file = *mArchive.mpDataFile;
    const Span span = SpanOf(c);
    const uint32_t stored = uint32_t(mArchive.mChunkTable[std::size_t(c)]);
    const std::vector<int64_t>& chunkStarts = mArchive.mChunkStarts;
    const int64_t position = int64_t{mArchive.mDataStart} + chunkStarts[std::size_t(c)];
    if (!mbHinted) {
        const int64_t ahead =
            std::max(kMinReadHint, chunkStarts[std::size_t(mLastChunk) + 1] - chunkStarts[std::size_t(c)]);
        file.IsRangeNearReadPosition(uint32_t(position), uint32_t(std::min<int64_t>(ahead, UINT32_MAX)),
                                     kReadHintLimit);
        mbHinted = true;
    }
    if (mFilePosition != position) {
        mFilePosition = file.Seek(int32_t(position), FileInterface::kSeekBegin);
        if (mFilePosition != position) {
            // Said once, by the read's line (the debug output is the same terminal).
            batch.mBadChunk = c;
            std::snprintf(batch.mProblem, sizeof batch.mProblem, "cannot be sought to (offset %lld)",
                          static_cast<long long>(position));
            return false;
        }
    }
    uint8_t* stagedBytes = batch.mpStaging + *used;
    const uint32_t got = file.Read(stagedBytes, stored);
    mFilePosition += got;
    if (got != stored) {
        batch.mBadChunk = c;
        std::snprintf(batch.mProblem, sizeof batch.mProblem, "cannot be read (%u of its %u stored bytes)", got, stored);
        return false;
    }
    *used += stored;
    JobSet& jobs = *batch.mpJobs;
    batch.mpJobChunks->push_back(c);
    const bool enciphered = mArchive.mbEnciphered;
    const Blowfish* cipher = &mArchive.mBlowfish;
    // Compressed chunks are deciphered by the job that inflates them.
    auto submit = [&](void* into) {
        if (enciphered)
            jobs.SubmitPrepared(stagedBytes, stored, into, uint32_t(mChunkLength), &DecipherStored, cipher);
        else
            jobs.Submit(stagedBytes, stored, into, uint32_t(mChunkLength));
    };
    if (int64_t{stored} >= mChunkLength && enciphered) {
        // Stored raw: deciphered by a job too, while this thread stages on.
        RawChunkJob& job = (*batch.mpRawChunks)[(*rawCount)++];
        job = {cipher, stagedBytes, stored, uint32_t(span.mInChunk), span.mTake, span.mpDestination};
        jobs.SubmitCalls(&DecipherRawChunk, &job, 1);
    } else if (int64_t{stored} >= mChunkLength) {
        std::memcpy(span.mpDestination, stagedBytes + span.mInChunk, span.mTake);
        jobs.CompleteOne();
    } else if (span.mTake == mChunkLength) {
        submit(span.mpDestination);
    } else {
        // Only the two ends of a read are used in part.
        CacheEntry* taken = batch.mDelayedCount < 2 ? mArchive.TakeCacheEntry(int(c)) : nullptr;
        if (taken == nullptr) {
            jobs.CompleteOne();
            batch.mBadChunk = c;
            std::snprintf(batch.mProblem, sizeof batch.mProblem, "has no room in the chunk cache");
            return false;
        }
        submit(taken->mpBuffer);
        batch.mDelayed[batch.mDelayedCount++] = {taken, c, span};
    }
    return true;
}

bool KRArchive::ChunkRead::FinishBatch(Batch& batch) {
    JobSet& jobs = *batch.mpJobs;
    const std::vector<int64_t>& jobChunks = *batch.mpJobChunks;
    if (!jobs.Wait()) {
        batch.mBadChunk = batch.mFirst;
        std::snprintf(batch.mProblem, sizeof batch.mProblem, "was not inflated (the wait for the job workers failed)");
    } else if (const int failedJob = jobs.FirstFailedJob(); failedJob >= 0 &&
                                                            std::size_t(failedJob) < jobChunks.size() &&
                                                            jobChunks[std::size_t(failedJob)] < batch.mBadChunk) {
        batch.mBadChunk = jobChunks[std::size_t(failedJob)];
        std::snprintf(batch.mProblem, sizeof batch.mProblem, "does not inflate to its %lld bytes",
                      static_cast<long long>(mChunkLength));
    }
    // Jobs are placed in chunk order, so every chunk before the first failed one inflated.
    for (int i = 0; i < batch.mDelayedCount; ++i) {
        const DelayedCopy& copy = batch.mDelayed[i];
        if (copy.mChunk < batch.mBadChunk)
            std::memcpy(copy.mSpan.mpDestination, copy.mpEntry->mpBuffer + copy.mSpan.mInChunk, copy.mSpan.mTake);
        else
            mArchive.ForgetCacheEntry(copy.mpEntry);
    }
    return batch.mBadChunk >= batch.mEnd;
}

const KRArchive::ChunkRead::Batch* KRArchive::ChunkRead::RunBatches() {
    const Batch* failed = nullptr;
    for (int current = 0;; current ^= 1) {
        Batch& batch = mBatches[current];
        const bool staged = batch.mBadChunk >= batch.mEnd;
        Batch& next = mBatches[current ^ 1];
        bool nextStarted = false;
        if (staged && batch.mEnd <= mLastChunk) {
            nextStarted = StartBatch(current ^ 1, batch.mEnd);
            if (!nextStarted) {
                next.mFirst = next.mEnd = next.mBadChunk = batch.mEnd;
                std::snprintf(next.mProblem, sizeof next.mProblem, "has no staging buffer (no memory)");
                failed = &next;
            }
        }
        if (!FinishBatch(batch)) {
            failed = &batch;
            // Nothing after a failure is delivered; what was submitted is still waited for.
            if (nextStarted) {
                next.mBadChunk = next.mFirst;
                FinishBatch(next);
            }
            break;
        }
        if (!nextStarted)
            break;
    }
    return failed;
}

uint32_t KRArchive::ChunkRead::Deliver(const Batch* failed) {
    const int64_t goodEnd = failed != nullptr ? std::min(failed->mBadChunk * mChunkLength, mEnd) : mEnd;
    const int64_t delivered = std::max<int64_t>(0, goodEnd - mStart);
    if (failed != nullptr) {
        const String where = mpEntry != nullptr ? String(" (entry \"") + mpEntry + "\")" : String();
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "KRArchive::ReadData: chunk %lld of \"%s\"%s %s; the read ends after %lld of %u bytes\n",
                   static_cast<long long>(failed->mBadChunk), mArchive.mPath.c_str(), where.c_str(), failed->mProblem,
                   static_cast<long long>(delivered), mCount);
    }
    mArchive.mReadPosition += int32_t(delivered);
    return uint32_t(delivered);
}

uint32_t KRArchive::ReadChunked(void* buffer, uint32_t count, const char* entry) {
    // The caller holds the archive's lock.
    if (mpJobSets[0] == nullptr || mpDataFile == nullptr || mChunkTable.empty() || count == 0)
        return 0;
    const int64_t streamLength = ChunkLength() * int64_t(mChunkTable.size());
    const int64_t start = int64_t{mReadPosition} - mDataStart;
    if (start < 0 || start >= streamLength)
        return 0;
    ChunkRead read(*this, static_cast<uint8_t*>(buffer), count, entry, start, streamLength);
    return read.Run();
}
