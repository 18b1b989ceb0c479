#include "meta/MetaStream.h"

#include "core/ByteOrder.h"
#include "core/Console.h"
#include "core/JobManager.h"
#include "core/JobManagerSlot.h"
#include "core/Symbol.h"
#include "core/Thread.h"
#include "files/FileInterface.h"
#include "files/FileMemory.h"
#include "files/FileSystemAccess.h"
#include "meta/MetaClassDescription.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

thread_local bool MetaStream::sbBlockWrite = false;

namespace {

// Block sizes, cipher periods and inversion periods of the transformed forms.
struct MagicForm {
    std::uint32_t mMagic;
    int mVersion;
    std::int32_t mBlockSize; // 0: plain
    std::int32_t mCipherPeriod;
    std::int32_t mInversionPeriod;
};

constexpr MagicForm kMagicForms[] = {
    {MetaStream::kMagicMBIN, 1, 0, 0, 0},       {MetaStream::kMagicMBES, 1, 64, 64, 100},
    {MetaStream::kMagicV2A, 2, 128, 32, 80},    {MetaStream::kMagicV2B, 2, 128, 32, 80},
    {MetaStream::kMagicV2C, 2, 128, 32, 80},    {MetaStream::kMagicMTRE, 3, 0, 0, 0},
    {MetaStream::kMagicBlocked, 3, 256, 8, 24},
};

// A stored version-3 class record: hash and CRC. Older records hold at least a length and a CRC.
constexpr std::uint32_t kClassRecordBytesV3 = 12;
constexpr std::uint32_t kClassRecordBytesMin = 8;

// Close writes the transformed file in pieces of this size.
constexpr std::uint32_t kStagingBytes = 0x8000;

// Reading: whole blocks read straight into the caller's buffer at a time, and transformed
// there while they are still in the cache.
constexpr std::uint32_t kDirectReadBytes = 0x8000;

// Bodies and reads at least this long have their blocks transformed as jobs when a job manager
// is set; below it handing them out costs more than the cipher work saves.
constexpr std::uint32_t kJobRunBytes = 0x40000;
// Reading: the bytes of one job, and of one piece read before its jobs are handed out.
constexpr std::uint32_t kJobSliceBytes = 0x10000;
constexpr std::uint32_t kJobPieceBytes = 0x100000;

// Held for each large read or write: a restart may take the manager away meanwhile.
JobManagerSlot gJobManager;

// Every bit of size bytes flipped (size a multiple of 8), in words: a byte loop over the
// stream's members would reload them for every byte, as a byte store may change them.
void InvertBytes(std::uint8_t* destination, const std::uint8_t* source, std::size_t size) {
    for (std::size_t i = 0; i < size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, source + i, 8);
        word = ~word;
        std::memcpy(destination + i, &word, 8);
    }
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Both separators count alike: the name after the last of either, and the folder through it.
String NamePart(const String& path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1]))
            return String(path.substr(i));
    }
    return path;
}

String FolderPart(const String& path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1]))
            return String(path.substr(0, i));
    }
    return String();
}

// A drive ("C:..."), a network path ("\\server...") or a path from the root ("/home/...").
bool IsQualifiedPath(const String& path) {
    if (path.empty())
        return false;
    if (IsSeparator(path[0]))
        return true;
    return path.size() >= 2 && (path[1] == ':' || path[1] == '\\');
}

bool IsUsableFileName(const String& name) {
    return !name.empty() && name != "." && name != "..";
}

} // namespace

// Turns the closing thread's block-write switch on for a scope, and off on every way out.
class MetaStream::BlockWriteScope {
public:
    BlockWriteScope() { sbBlockWrite = true; }
    ~BlockWriteScope() { sbBlockWrite = false; }
    BlockWriteScope(const BlockWriteScope&) = delete;
    BlockWriteScope& operator=(const BlockWriteScope&) = delete;
};

MetaStream::MetaStream() {
    mSectionStack.reserve(64);
}

MetaStream::~MetaStream() {
    Close();
    ClearClassTable();
}

void MetaStream::ClearClassTable() {
    for (ClassEntry& entry : mClasses)
        SerializedVersionInfo::Delete(entry.mpVersionInfo);
    mClasses.clear();
}

void MetaStream::SetBlockParameters(std::int32_t blockSize, std::int32_t cipherPeriod, std::int32_t inversionPeriod) {
    mbBlockMode = true;
    mBlockSize = blockSize;
    mCipherPeriod = cipherPeriod;
    mInversionPeriod = inversionPeriod;
}

void MetaStream::ResetBlockState() {
    mCipher.InitDefaultKey();
    std::memset(mBlockBuffer, 0, sizeof mBlockBuffer);
    mBlockIndex = 0;
    mBlockFill = 0;
    mBlockLength = 0;
}

void MetaStream::SetJobManager(std::shared_ptr<JobManager> manager) {
    gJobManager.Set(std::move(manager));
}

std::shared_ptr<JobManager> MetaStream::GetJobManager() {
    return gJobManager.Get();
}

void MetaStream::TransformBlock(std::uint8_t* block, bool decipher) {
    TransformBlockAt(mBlockIndex, block, decipher);
}

void MetaStream::TransformBlockAt(std::int32_t index, std::uint8_t* block, bool decipher) const {
    if (index % mCipherPeriod == 0) {
        if (decipher)
            mCipher.Decrypt(block, static_cast<std::size_t>(mBlockSize));
        else
            mCipher.Encrypt(block, static_cast<std::size_t>(mBlockSize));
    } else if (index % mInversionPeriod != 0) {
        InvertBytes(block, block, static_cast<std::size_t>(mBlockSize));
    }
}

// What the jobs of a large body share: each job transforms its own run of blocks and nothing
// else, and the stream's cipher and periods stay unchanged until the jobs are waited for.
struct MetaStream::BlockJobs {
    const MetaStream* mpStream;
    const BlockRun* mpRuns;
    bool mbDecipher;
};

void MetaStream::TransformRun(const void* jobs, int run) {
    const BlockJobs& shared = *static_cast<const BlockJobs*>(jobs);
    const BlockRun& blocks = shared.mpRuns[run];
    if (blocks.mpState != nullptr) {
        int state = kRunFree;
        if (!blocks.mpState->compare_exchange_strong(state, kRunClaimed, std::memory_order_acquire))
            return; // another thread has it
    }
    const auto blockSize = static_cast<std::size_t>(shared.mpStream->mBlockSize);
    for (std::uint32_t i = 0; i < blocks.mCount; ++i)
        shared.mpStream->TransformBlockAt(blocks.mFirstIndex + static_cast<std::int32_t>(i),
                                          blocks.mpBlocks + i * blockSize, shared.mbDecipher);
    if (blocks.mpState != nullptr)
        blocks.mpState->store(kRunDone, std::memory_order_release);
}

std::uint32_t MetaStream::ReadBlocksAsJobs(JobManager& manager, std::uint8_t* bytes, std::uint32_t want) {
    const auto blockSize = static_cast<std::uint32_t>(mBlockSize);
    const std::uint32_t sliceBlocks = std::max<std::uint32_t>(1, kJobSliceBytes / blockSize);
    const std::uint32_t pieceBlocks = kJobPieceBytes / blockSize / sliceBlocks * sliceBlocks;
    const std::uint32_t blocks = want / blockSize;
    const std::uint32_t slices = (blocks + sliceBlocks - 1) / sliceBlocks;
    const std::uint32_t pieces = (blocks + pieceBlocks - 1) / pieceBlocks;
    std::vector<BlockRun> runs(slices);
    std::vector<BlockJobs> shared(pieces);
    std::unique_ptr<JobSet> jobs = manager.CreateJobSet();
    jobs->Begin(static_cast<int>(slices));
    std::uint32_t done = 0;
    std::uint32_t submitted = 0;
    for (std::uint32_t piece = 0; piece < pieces; ++piece) {
        const std::uint32_t asked = std::min(pieceBlocks, blocks - done);
        const std::uint32_t got = mpFile->Read(bytes + std::size_t{done} * blockSize, asked * blockSize);
        const std::uint32_t whole = std::min(got / blockSize, asked);
        const std::uint32_t first = submitted;
        for (std::uint32_t at = 0; at < whole; at += sliceBlocks)
            runs[submitted++] = {bytes + std::size_t{done + at} * blockSize, std::min(sliceBlocks, whole - at),
                                 mBlockIndex + static_cast<std::int32_t>(done + at), nullptr};
        shared[piece] = {this, runs.data() + first, true};
        if (submitted > first)
            jobs->SubmitCalls(&TransformRun, &shared[piece], static_cast<int>(submitted - first));
        done += whole;
        if (whole != asked)
            break; // the file ended early
    }
    for (; submitted < slices; ++submitted)
        jobs->CompleteOne();
    jobs->Wait();
    mBlockIndex += static_cast<std::int32_t>(done);
    return done * blockSize;
}

// The jobs transform the blocks where they lie, a page each; this thread writes each page out
// once it is done, straight from the body: the bytes pass through this thread once, in the
// file's own write.
void MetaStream::WriteBodyInPlace(JobManager* manager, FileMemory& body, std::uint32_t bodyLength) {
    const auto blockSize = static_cast<std::uint32_t>(mBlockSize);
    const std::uint32_t pageSize = FileMemory::kPageSize;
    // The first bytes complete the block the class table left open, through the usual path.
    std::uint32_t length = 0;
    std::uint8_t* bodyStart = body.GetWritablePage(0, length);
    const std::uint32_t opening =
        mBlockFill > 0 ? std::min(blockSize - static_cast<std::uint32_t>(mBlockFill), bodyLength) : 0;
    if (bodyStart == nullptr || length < opening) {
        mbWriteFailed = true;
        return;
    }
    WriteData(bodyStart, opening);
    FlushStaging();

    // Then whole blocks from there; the bytes after the last one are stored as they are.
    const std::uint32_t wholeBlocks = (bodyLength - opening) / blockSize;
    const std::uint32_t wholeEnd = opening + wholeBlocks * blockSize;
    const std::int32_t firstIndex = mBlockIndex;
    const auto pages = static_cast<std::int32_t>((std::uint64_t{bodyLength} + pageSize - 1) / pageSize);
    std::vector<std::uint8_t*> pageBytes(static_cast<std::size_t>(pages));
    for (std::int32_t page = 0; page < pages; ++page) {
        pageBytes[std::size_t(page)] = body.GetWritablePage(page, length);
        if (pageBytes[std::size_t(page)] == nullptr || length < std::min(pageSize, bodyLength - page * pageSize)) {
            mbWriteFailed = true;
            return;
        }
    }
    // The body byte at offset, where it lies.
    auto at = [&](std::uint32_t offset) { return pageBytes[offset / pageSize] + offset % pageSize; };

    // Each page's run holds the whole blocks lying in it; a block across two pages is gathered,
    // transformed and put back by the calling thread.
    std::vector<BlockRun> runs(static_cast<std::size_t>(pages));
    const std::unique_ptr<std::atomic<int>[]> states(new std::atomic<int>[std::size_t(pages)]);
    for (std::int32_t page = 0; page < pages; ++page) {
        const std::uint32_t pageStart = std::max(opening, static_cast<std::uint32_t>(page) * pageSize);
        const auto pageEnd = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(wholeEnd, (static_cast<std::uint64_t>(page) + 1) * pageSize));
        // Blocks start at opening + k * blockSize.
        const std::uint32_t firstBlock =
            pageStart >= wholeEnd ? wholeBlocks : (pageStart - opening + blockSize - 1) / blockSize;
        const std::uint32_t endBlock = pageEnd <= opening ? 0 : (pageEnd - opening) / blockSize;
        states[std::size_t(page)].store(kRunFree, std::memory_order_relaxed);
        runs[std::size_t(page)] = {at(std::min(opening + firstBlock * blockSize, bodyLength - 1)),
                                   endBlock > firstBlock ? endBlock - firstBlock : 0,
                                   firstIndex + static_cast<std::int32_t>(firstBlock), &states[std::size_t(page)]};
    }
    // Every page but the first goes to the jobs in one hand-over (a wake of the workers per
    // handful of pages cost more than their cipher work); the first is this thread's at once.
    const BlockJobs everyPage{this, runs.data(), false};
    const BlockJobs laterPages{this, runs.data() + 1, false};
    std::unique_ptr<JobSet> jobs = manager != nullptr && pages > 1 ? manager->CreateJobSet() : nullptr;
    if (jobs) {
        jobs->Begin(pages);
        jobs->SubmitCalls(&TransformRun, &laterPages, pages - 1);
    }
    // The pages are written in order as they are done. A page no job has started yet is
    // transformed here instead of waiting for one; while a job holds the next page to write,
    // this thread takes later pages no job has started.
    std::int32_t ahead = 1;
    for (std::int32_t page = 0; page < pages && !mbWriteFailed; ++page) {
        TransformRun(&everyPage, page);
        ahead = std::max(ahead, page + 1);
        while (states[std::size_t(page)].load(std::memory_order_acquire) != kRunDone) {
            if (ahead < pages)
                TransformRun(&everyPage, ahead++);
            else
                Thread::Sleep(0);
        }
        // The block across the page's end lies outside both pages' runs: transformed here.
        const std::uint32_t pageEnd = static_cast<std::uint32_t>(page + 1) * pageSize;
        if (pageEnd > opening && pageEnd < wholeEnd && (pageEnd - opening) % blockSize != 0) {
            const std::uint32_t block = (pageEnd - opening) / blockSize;
            const std::int32_t index = firstIndex + static_cast<std::int32_t>(block);
            const std::uint32_t start = opening + block * blockSize;
            const std::uint32_t before = pageEnd - start;
            std::uint8_t gathered[kBlockBufferSize];
            std::memcpy(gathered, at(start), before);
            std::memcpy(gathered + before, at(pageEnd), blockSize - before);
            TransformBlockAt(index, gathered, false);
            std::memcpy(at(start), gathered, before);
            std::memcpy(at(pageEnd), gathered + before, blockSize - before);
        }
        // The bytes after the last whole block are stored as they are.
        const std::uint32_t start = std::max(opening, static_cast<std::uint32_t>(page) * pageSize);
        const auto end = static_cast<std::uint32_t>(std::min<std::uint64_t>(bodyLength, pageEnd));
        if (end > start && mpFile->Write(at(start), end - start) != end - start)
            mbWriteFailed = true;
    }
    // No job may still touch the body when it goes.
    if (jobs) {
        jobs->CompleteOne();
        jobs->Wait();
    }
    mBlockIndex = firstIndex + static_cast<std::int32_t>(wholeBlocks);
}

// What the jobs of a direct write share; each job writes its own run of blocks only.
struct MetaStream::DirectJobs {
    const MetaStream* mpStream;
    const FileMemory* mpBody;
    FileMemory* mpOut;
    // Where the first whole block lies in the body and goes in the file, and its index.
    std::uint32_t mBodyStart;
    std::uint32_t mOutStart;
    std::int32_t mFirstIndex;
    std::uint32_t mBlocks;
    std::uint32_t mRunBlocks;
};

void MetaStream::TransformDirectRun(const void* context, int run) {
    const DirectJobs& jobs = *static_cast<const DirectJobs*>(context);
    const MetaStream& stream = *jobs.mpStream;
    const auto blockSize = static_cast<std::uint32_t>(stream.mBlockSize);
    constexpr std::uint32_t pageSize = FileMemory::kPageSize;
    const std::uint32_t first = static_cast<std::uint32_t>(run) * jobs.mRunBlocks;
    const std::uint32_t end = std::min(jobs.mBlocks, first + jobs.mRunBlocks);
    // The bytes at offset of a file and how many follow in the same page.
    auto locate = [](const FileMemory& file, std::uint32_t offset, std::uint32_t& inPage) {
        std::uint32_t length = 0;
        const std::uint8_t* page = file.GetPage(static_cast<std::int32_t>(offset / pageSize), length);
        const std::uint32_t at = offset % pageSize;
        inPage = page != nullptr && length > at ? length - at : 0;
        return page != nullptr ? page + at : nullptr;
    };
    for (std::uint32_t block = first; block < end; ++block) {
        const std::uint32_t from = jobs.mBodyStart + block * blockSize;
        const std::uint32_t to = jobs.mOutStart + block * blockSize;
        const std::int32_t index = jobs.mFirstIndex + static_cast<std::int32_t>(block);
        std::uint32_t sourceRoom = 0;
        std::uint32_t targetRoom = 0;
        const std::uint8_t* source = locate(*jobs.mpBody, from, sourceRoom);
        auto* target = const_cast<std::uint8_t*>(locate(*jobs.mpOut, to, targetRoom));
        if (source != nullptr && target != nullptr && sourceRoom >= blockSize && targetRoom >= blockSize) {
            if (index % stream.mCipherPeriod == 0) {
                std::memcpy(target, source, blockSize);
                stream.mCipher.Encrypt(target, blockSize);
            } else if (index % stream.mInversionPeriod != 0) {
                InvertBytes(target, source, blockSize);
            } else {
                std::memcpy(target, source, blockSize);
            }
            continue;
        }
        // A block across a page's end, in the body or the file: gathered, transformed, spread.
        std::uint8_t gathered[kBlockBufferSize];
        for (std::uint32_t done = 0; done < blockSize;) {
            const std::uint8_t* part = locate(*jobs.mpBody, from + done, sourceRoom);
            const std::uint32_t n = std::min(blockSize - done, sourceRoom);
            if (part == nullptr || n == 0)
                return; // the pages were checked before the jobs began
            std::memcpy(gathered + done, part, n);
            done += n;
        }
        stream.TransformBlockAt(index, gathered, false);
        for (std::uint32_t done = 0; done < blockSize;) {
            auto* part = const_cast<std::uint8_t*>(locate(*jobs.mpOut, to + done, targetRoom));
            const std::uint32_t n = std::min(blockSize - done, targetRoom);
            if (part == nullptr || n == 0)
                return;
            std::memcpy(part, gathered + done, n);
            done += n;
        }
    }
}

bool MetaStream::WriteBodyDirect(JobManager* manager, FileMemory& body, std::uint32_t bodyLength, FileMemory& out) {
    const auto blockSize = static_cast<std::uint32_t>(mBlockSize);
    // The first bytes complete the block the class table left open, through the usual path.
    std::uint32_t length = 0;
    const std::uint8_t* bodyStart = body.GetPage(0, length);
    const std::uint32_t opening =
        mBlockFill > 0 ? std::min(blockSize - static_cast<std::uint32_t>(mBlockFill), bodyLength) : 0;
    if (bodyStart == nullptr || length < opening)
        return false;
    WriteData(bodyStart, opening);
    FlushStaging();
    if (mbWriteFailed)
        return false;

    const std::uint32_t wholeBlocks = (bodyLength - opening) / blockSize;
    const std::uint32_t wholeBytes = wholeBlocks * blockSize;
    const std::uint32_t outStart = out.Tell();
    if (out.Reserve(wholeBytes) != wholeBytes)
        return false;
    // Every page both sides touch is there before any job runs.
    constexpr std::uint32_t pageSize = FileMemory::kPageSize;
    auto hasPages = [wholeBytes](const FileMemory& file, std::uint32_t start) {
        std::uint32_t pageLength = 0;
        for (std::uint32_t page = start / pageSize; wholeBytes > 0 && page <= (start + wholeBytes - 1) / pageSize;
             ++page) {
            if (file.GetPage(static_cast<std::int32_t>(page), pageLength) == nullptr)
                return false;
        }
        return true;
    };
    if (!hasPages(body, opening) || !hasPages(out, outStart))
        return false;

    const std::uint32_t runBlocks = std::max<std::uint32_t>(1, kJobSliceBytes / blockSize);
    const DirectJobs jobs{this, &body, &out, opening, outStart, mBlockIndex, wholeBlocks, runBlocks};
    const auto runs = static_cast<int>((wholeBlocks + runBlocks - 1) / runBlocks);
    std::unique_ptr<JobSet> set = manager != nullptr && runs > 1 ? manager->CreateJobSet() : nullptr;
    if (set) {
        set->Begin(runs);
        set->SubmitCalls(&TransformDirectRun, &jobs, runs);
        set->Wait(); // the waiting thread runs queued runs too
    } else {
        for (int run = 0; run < runs; ++run)
            TransformDirectRun(&jobs, run);
    }
    mBlockIndex += static_cast<std::int32_t>(wholeBlocks);
    // The bytes after the last whole block are stored as they are.
    for (std::uint32_t offset = opening + wholeBytes; offset < bodyLength && !mbWriteFailed;) {
        const std::uint8_t* page = body.GetPage(static_cast<std::int32_t>(offset / pageSize), length);
        const std::uint32_t at = offset % pageSize;
        if (page == nullptr || length <= at)
            return false;
        const std::uint32_t n = std::min(length - at, bodyLength - offset);
        WriteData(page + at, n);
        offset += n;
    }
    return !mbWriteFailed;
}

// What the jobs of a large write into the body share; each fills the bytes of one body page.
struct MetaStream::BodyCopyJobs {
    FileMemory* mpBody;
    const std::uint8_t* mpSource;
    // The body offset of the first byte, and the bytes.
    std::uint32_t mStart;
    std::uint32_t mCount;
};

void MetaStream::CopyBodyRun(const void* context, int run) {
    const BodyCopyJobs& jobs = *static_cast<const BodyCopyJobs*>(context);
    constexpr std::uint32_t pageSize = FileMemory::kPageSize;
    const std::uint32_t page = jobs.mStart / pageSize + static_cast<std::uint32_t>(run);
    const std::uint64_t pageStart = std::uint64_t{page} * pageSize;
    const auto from = static_cast<std::uint32_t>(std::max<std::uint64_t>(jobs.mStart, pageStart));
    const auto to = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{jobs.mStart} + jobs.mCount, pageStart + pageSize));
    std::uint32_t length = 0;
    std::uint8_t* bytes = jobs.mpBody->GetWritablePage(static_cast<std::int32_t>(page), length);
    if (bytes != nullptr && to > from && length >= to - pageStart) // the pages were checked before the jobs began
        std::memcpy(bytes + (from - pageStart), jobs.mpSource + (from - jobs.mStart), to - from);
}

std::uint32_t MetaStream::WriteBodyAsJobs(JobManager& manager, FileMemory& body, const std::uint8_t* source,
                                          std::uint32_t count) {
    constexpr std::uint32_t pageSize = FileMemory::kPageSize;
    const std::uint32_t start = body.Tell();
    const std::uint32_t reserved = body.Reserve(count);
    if (reserved == 0)
        return 0;
    const std::uint32_t firstPage = start / pageSize;
    const std::uint32_t endPage = static_cast<std::uint32_t>((std::uint64_t{start} + reserved - 1) / pageSize) + 1;
    std::uint32_t length = 0;
    for (std::uint32_t page = firstPage; page < endPage; ++page) {
        if (body.GetWritablePage(static_cast<std::int32_t>(page), length) == nullptr)
            return 0;
    }
    const BodyCopyJobs jobs{&body, source, start, reserved};
    const auto runs = static_cast<int>(endPage - firstPage);
    std::unique_ptr<JobSet> set = manager.CreateJobSet();
    set->Begin(runs);
    set->SubmitCalls(&CopyBodyRun, &jobs, runs);
    set->Wait(); // the waiting thread copies queued pages too
    return reserved;
}

void MetaStream::EncodeBlock(std::uint8_t* destination, const std::uint8_t* source) {
    const auto size = static_cast<std::size_t>(mBlockSize);
    if (mBlockIndex % mCipherPeriod == 0) {
        std::memcpy(destination, source, size);
        mCipher.Encrypt(destination, size);
    } else if (mBlockIndex % mInversionPeriod != 0) {
        InvertBytes(destination, source, size);
    } else {
        std::memcpy(destination, source, size);
    }
}

void MetaStream::StageBlock(const std::uint8_t* source) {
    const auto size = static_cast<std::uint32_t>(mBlockSize);
    if (mpStaging == nullptr) {
        std::memmove(mBlockBuffer, source, size);
        TransformBlock(mBlockBuffer, false);
        if (mpFile->Write(mBlockBuffer, size) != size)
            mbWriteFailed = true;
    } else {
        EncodeBlock(mpStaging + mStagingFill, source);
        mStagingFill += size;
        if (mStagingFill + size > kStagingBytes)
            FlushStaging();
    }
    ++mBlockIndex;
}

void MetaStream::FlushStaging() {
    if (mStagingFill != 0 && mpFile->Write(mpStaging, mStagingFill) != mStagingFill)
        mbWriteFailed = true;
    mStagingFill = 0;
}

bool MetaStream::MarkFailed() {
    const bool first = !HasFailed();
    mErrorFlags |= kMetaStreamErrorFailed;
    ++mFailures;
    return first;
}

void MetaStream::Fail(const char* format, ...) {
    if (!MarkFailed())
        return; // one line per stream: a damaged file would otherwise repeat it for every value
    char what[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(what, sizeof what, format, arguments);
    va_end(arguments);
    ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem, "MetaStream: \"%s\": %s at offset 0x%X.\n",
               mFullName.c_str(), what, static_cast<unsigned>(GetPos()));
}

void MetaStream::FailWithLine(const char* channel, const char* format, ...) {
    if (!MarkFailed())
        return;
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    ConsoleLog(ConsoleLevel::kMessage, channel, "%s", line);
}

bool MetaStream::Open(const String& name, int mode, std::int32_t startOffset) {
    if (mpFile != nullptr)
        Close();
    ClearClassTable();
    mSectionStack.clear();
    mMode = mode == eModeRead ? eModeRead : eModeWrite;
    mFileName = NamePart(name);
    mFullName = mFileName;
    mWriteDirectory.clear();
    mVersion = 1;
    mbBlockMode = false;
    mBlockSize = 64;
    mCipherPeriod = 64;
    mInversionPeriod = 100;
    mBlockPosition = 0;
    mBlockIndex = 0;
    mBlockFill = 0;
    mBlockLength = 0;
    mbWriteFailed = false;
    mFailures = 0;
    return mMode == eModeRead ? OpenForRead(startOffset) : OpenForWrite(name);
}

bool MetaStream::OpenForRead(std::int32_t startOffset) {
    FileSystemAccess* fileSystem = GetFileSystemAccess();
    FileInterface* file =
        fileSystem != nullptr ? fileSystem->OpenFile(mFileName, FileInterface::kModeRead, 1) : nullptr;
    if (file == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "MetaStream::Open: Unable to open \"%s\".\n", mFileName.c_str());
        return false;
    }
    mpFile = file;
    mpFileSystem = fileSystem;
    mDataSize = file->GetSize();
    mFullName = fileSystem->GetCurrentDirectoryPath() + mFileName;

    bool headerRead = true;
    if (startOffset > 0 &&
        mpFile->Seek(startOffset, FileInterface::kSeekBegin) != static_cast<std::uint32_t>(startOffset))
        headerRead = false;

    // An empty file keeps these: a plain version-1 stream without classes.
    std::uint32_t magic = kMagicMBIN;
    std::uint8_t bytes[4] = {};
    if (headerRead) {
        const std::uint32_t got = mpFile->Read(bytes, 4);
        if (got == 4)
            magic = LoadLE32(bytes);
        else if (got != 0)
            headerRead = false;
    }
    const MagicForm* form = nullptr;
    for (const MagicForm& candidate : kMagicForms) {
        if (candidate.mMagic == magic)
            form = &candidate;
    }
    if (!headerRead || form == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "MetaStream::Open: \"%s\" is not a meta stream file.\n", mFullName.c_str());
        Close();
        mErrorFlags |= kMetaStreamErrorFailed;
        return false;
    }
    mVersion = form->mVersion;
    if (form->mBlockSize != 0) {
        SetBlockParameters(form->mBlockSize, form->mCipherPeriod, form->mInversionPeriod);
        ResetBlockState();
    }

    std::uint32_t count = 0;
    const std::uint32_t got = ReadAvailable(bytes, 4);
    if (got == 4) {
        count = LoadLE32(bytes);
    } else if (got != 0) {
        Fail("the class count is cut short");
        return false;
    }
    if (count > kMaxClasses) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "MetaStream::Open: \"%s\" lists %u classes; at most %u are read.\n", mFullName.c_str(), count,
                   kMaxClasses);
        mErrorFlags |= kMetaStreamErrorFailed;
        return false;
    }
    if (count == 0)
        return true;
    return ReadClassTable(count);
}

bool MetaStream::ReadClassTable(std::uint32_t count) {
    const std::uint32_t recordBytes = mVersion >= 3 ? kClassRecordBytesV3 : kClassRecordBytesMin;
    const std::uint32_t left = GetBytesLeft();
    if (count > left / recordBytes) {
        Fail("%u classes do not fit the %u bytes left", count, left);
        return false;
    }
    const std::int32_t failuresBefore = mFailures;
    mClasses.resize(count);
    for (ClassEntry& entry : mClasses) {
        if (mVersion >= 3) {
            Serialize(entry.mTypeSymbolCrc);
        } else {
            String name;
            if (!SerializeString(name)) {
                ClearClassTable();
                return false;
            }
            MetaClassDescription* description = MetaClassDescription::FindBySymbol(Symbol(name));
            if (description == nullptr) {
                MetaClassDescription::NormalizeTypeName(name);
                description = MetaClassDescription::FindBySymbol(Symbol(name));
            }
            if (description == nullptr) {
                name = MetaClassDescription::UpgradeTypeName(name);
                description = MetaClassDescription::FindBySymbol(Symbol(name));
            }
            if (description == nullptr)
                ConsoleLog(ConsoleLevel::kDetail, nullptr, "Warning! Didn't find meta class desription for \"%s\"\n",
                           name.c_str());
            entry.mTypeSymbolCrc = description != nullptr ? description->mHash : Symbol(name).mCrc64;
        }
        Serialize(entry.mVersionCrc);
        if (mFailures != failuresBefore) {
            ClearClassTable();
            return false;
        }
    }
    return true;
}

bool MetaStream::OpenForWrite(const String& name) {
    FileSystemAccess* fileSystem = GetFileSystemAccess();
    if (fileSystem == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "MetaStream::Open: Unable to open \"%s\".\n", mFileName.c_str());
        return false;
    }
    const String folder = FolderPart(name);
    if (!fileSystem->SetCurrentDirectoryByPath(folder)) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Won't write to \"%s\", writing to \"%s\" instead.\n",
                   folder.c_str(), fileSystem->GetDirectoryPath(FileSystemAccess::kRootGameData).c_str());
        fileSystem->SetCurrentDirectoryByIndex(FileSystemAccess::kRootGameData);
    }
    mFullName = fileSystem->GetCurrentDirectoryPath() + mFileName;
    mVersion = 3;
    SetBlockParameters(256, 8, 24);
    if (!IsQualifiedPath(name)) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "MetaStreams open for write should have a qualified path name! Saving to home directory.\n");
        fileSystem->SetCurrentDirectoryByIndex(FileSystemAccess::kRootGameData);
    }
    String directory = FolderPart(mFullName);
    directory.ToBackslashes();
    if (!fileSystem->SetCurrentDirectoryByPath(directory)) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "MetaStream::Open: Unable to find directory \"%s\"\n",
                   directory.c_str());
        fileSystem->SetCurrentDirectoryByIndex(FileSystemAccess::kRootGameData);
    }
    mWriteDirectory = fileSystem->GetCurrentDirectoryPath();
    mpFileSystem = fileSystem;
    mpFile = new FileMemory();
    return true;
}

void MetaStream::ReleaseFile() {
    FileInterface* file = mpFile;
    mpFile = nullptr;
    mBlockFill = 0;
    mBlockLength = 0;
    if (file == nullptr)
        return;
    if (mMode == eModeRead && mpFileSystem != nullptr && mpFileSystem == GetFileSystemAccess()) {
        mpFileSystem->CloseFile(file);
    } else {
        // The file system that opened it is gone, or the stream made it (the write body).
        file->Close();
        delete file;
    }
}

bool MetaStream::Close() {
    if (mpFile == nullptr)
        return true;
    if (mMode == eModeRead) {
        ReleaseFile();
        return true;
    }
    const bool written = CloseWrite();
    ReleaseFile();
    return written;
}

void MetaStream::Abandon() {
    if (mpFile != nullptr)
        ReleaseFile();
}

bool MetaStream::CloseWrite() {
    FileSystemAccess* fileSystem = GetFileSystemAccess();
    FileSystemAccess::Directory* directory =
        fileSystem != nullptr ? fileSystem->FindDirectory(mWriteDirectory) : nullptr;
    if (directory == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "MetaStream::Close: Unable to find directory \"%s\" to write \"%s\".\n", mWriteDirectory.c_str(),
                   mFileName.c_str());
        return false;
    }
    if (directory->IsDisabled())
        return false;
    if (mbWriteFailed) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "MetaStream::Close: \"%s\" was not written: its contents are incomplete.\n", mFileName.c_str());
        return false;
    }
    fileSystem->SetCurrentDirectory(directory);

    const String temporaryName = mFileName + ".tmp";
    FileInterface* out =
        IsUsableFileName(mFileName) ? directory->OpenFile(temporaryName, FileInterface::kModeWrite) : nullptr;
    if (out == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "MetaStream::Close: Unable to open for writing \"%s\".\n", mFileName.c_str());
        return false;
    }
    const bool written = WriteStreamTo(*out);
    const bool closed = fileSystem->CloseFile(out);
    if (!written || !closed) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem, "MetaStream::Close: Unable to write \"%s\".\n",
                   mFileName.c_str());
        directory->DeleteFile(temporaryName);
        return false;
    }
    if (!directory->ReplaceFile(temporaryName, mFileName)) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "MetaStream::Close: Unable to replace \"%s\".\n", mFileName.c_str());
        directory->DeleteFile(temporaryName);
        return false;
    }
    return true;
}

bool MetaStream::CloseInto(FileInterface& out) {
    if (mpFile == nullptr || mMode != eModeWrite) {
        Close();
        return false;
    }
    bool written = !mbWriteFailed;
    if (!written)
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                   "MetaStream::Close: \"%s\" was not written: its contents are incomplete.\n", mFileName.c_str());
    else if (!WriteStreamTo(out)) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem, "MetaStream::Close: Unable to write \"%s\".\n",
                   mFileName.c_str());
        written = false;
    }
    ReleaseFile();
    return written;
}

bool MetaStream::WriteStreamTo(FileInterface& out) {
    auto* body = static_cast<FileMemory*>(mpFile);
    const std::uint32_t bodyLength = body->Tell();
    body->Seek(0, FileInterface::kSeekBegin);

    // The stream writes the new file through its own WriteData; the body stays in hand.
    mpFile = &out;
    mbWriteFailed = false;
    std::uint8_t bytes[4];
    StoreLE32(bytes, kMagicBlocked);
    if (out.Write(bytes, 4) != 4)
        mbWriteFailed = true;

    ResetBlockState();
    std::uint8_t staging[kStagingBytes];
    mpStaging = staging;
    mStagingFill = 0;
    {
        BlockWriteScope blockWrite;
        auto count = static_cast<std::uint32_t>(mClasses.size());
        Serialize(count);
        for (ClassEntry& entry : mClasses) {
            Serialize(entry.mTypeSymbolCrc);
            Serialize(entry.mVersionCrc);
        }
        const std::shared_ptr<JobManager> manager = bodyLength >= kJobRunBytes ? gJobManager.Get() : nullptr;
        // A file in memory written at its end takes the body's blocks where they will lie.
        auto* memoryOut = dynamic_cast<FileMemory*>(&out);
        const bool direct = memoryOut != nullptr && memoryOut != body && out.Tell() == out.GetSize();
        if (bodyLength > 0 && !mbWriteFailed) {
            FlushStaging();
            if (direct) {
                if (!WriteBodyDirect(manager.get(), *body, bodyLength, *memoryOut))
                    mbWriteFailed = true;
            } else {
                WriteBodyInPlace(manager.get(), *body, bodyLength);
            }
        }
        FlushStaging();
    }
    mpStaging = nullptr;
    // The final partial block is stored as it is.
    if (mBlockFill > 0 &&
        out.Write(mBlockBuffer, static_cast<std::uint32_t>(mBlockFill)) != static_cast<std::uint32_t>(mBlockFill))
        mbWriteFailed = true;
    mBlockFill = 0;

    mpFile = body;
    return !mbWriteFailed;
}

std::uint32_t MetaStream::WriteData(const void* source, std::uint32_t count) {
    if (count == 0)
        return 0;
    if (mpFile == nullptr || source == nullptr) {
        mbWriteFailed = true;
        mErrorFlags |= kMetaStreamErrorFailed;
        return 0;
    }
    if (sbBlockWrite)
        return WriteBlocks(source, count);
    std::uint32_t written = 0;
    // A large write into the body is copied by the jobs too.
    std::shared_ptr<JobManager> manager = count >= kJobRunBytes && mMode == eModeWrite ? gJobManager.Get() : nullptr;
    auto* body = manager != nullptr ? dynamic_cast<FileMemory*>(mpFile) : nullptr;
    if (body != nullptr)
        written = WriteBodyAsJobs(*manager, *body, static_cast<const std::uint8_t*>(source), count);
    else
        written = mpFile->Write(source, count);
    if (written != count) {
        mbWriteFailed = true;
        Fail("a write took %u of %u bytes", written, count);
    }
    return written;
}

std::uint32_t MetaStream::WriteBlocks(const void* source, std::uint32_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    const auto blockSize = static_cast<std::uint32_t>(mBlockSize);
    std::uint32_t taken = 0;
    while (taken < count) {
        if (mBlockFill == 0 && count - taken >= blockSize) {
            StageBlock(bytes + taken); // a whole block needs no gathering
            taken += blockSize;
            continue;
        }
        const std::uint32_t n = std::min(blockSize - static_cast<std::uint32_t>(mBlockFill), count - taken);
        std::memcpy(mBlockBuffer + mBlockFill, bytes + taken, n);
        mBlockFill += static_cast<std::int32_t>(n);
        taken += n;
        if (mBlockFill == mBlockSize) {
            StageBlock(mBlockBuffer);
            mBlockFill = 0;
        }
    }
    return count;
}

std::uint32_t MetaStream::ReadData(void* destination, std::uint32_t count) {
    if (count == 0 || destination == nullptr)
        return 0;
    if (mpFile == nullptr) {
        std::memset(destination, 0, count);
        mErrorFlags |= kMetaStreamErrorFailed;
        return 0;
    }
    const std::uint32_t delivered = ReadAvailable(destination, count);
    if (delivered < count) {
        std::memset(static_cast<std::uint8_t*>(destination) + delivered, 0, count - delivered);
        Fail("read past the end of the data (%u of %u bytes)", delivered, count);
    }
    return delivered;
}

std::uint32_t MetaStream::ReadAvailable(void* destination, std::uint32_t count) {
    if (mpFile == nullptr)
        return 0;
    if (mbBlockMode && mMode == eModeRead)
        return ReadBlocks(destination, count);
    if (destination != nullptr)
        return mpFile->Read(destination, count);
    // Dropping bytes in a plain file is a seek, limited to what the file holds.
    const std::uint32_t left = GetBytesLeft();
    const std::uint32_t n = std::min(left, count);
    mpFile->Seek(static_cast<std::int32_t>(GetPos() + n), FileInterface::kSeekBegin);
    return n;
}

std::uint32_t MetaStream::ReadBlocks(void* destination, std::uint32_t count) {
    auto* bytes = static_cast<std::uint8_t*>(destination);
    const auto blockSize = static_cast<std::uint32_t>(mBlockSize);
    std::uint32_t delivered = 0;
    while (delivered < count) {
        if (mBlockFill == 0 && bytes != nullptr && count - delivered >= blockSize) {
            // Whole blocks the file still holds go straight to the caller.
            const std::uint32_t position = mpFile->Tell();
            const std::uint32_t fileLeft = mDataSize > position ? mDataSize - position : 0;
            // Large reads go to the jobs when a job manager is set.
            const std::shared_ptr<JobManager> manager = count - delivered >= kJobRunBytes ? gJobManager.Get() : nullptr;
            const std::uint32_t want =
                std::min({count - delivered, manager != nullptr ? fileLeft : kDirectReadBytes, fileLeft}) / blockSize *
                blockSize;
            if (want != 0) {
                std::uint32_t whole = 0;
                if (manager != nullptr && want >= kJobRunBytes) {
                    whole = ReadBlocksAsJobs(*manager, bytes + delivered, want);
                } else {
                    const std::uint32_t got = mpFile->Read(bytes + delivered, want);
                    whole = std::min(got, want) / blockSize * blockSize;
                    for (std::uint32_t at = 0; at < whole; at += blockSize) {
                        TransformBlock(bytes + delivered + at, true);
                        ++mBlockIndex;
                    }
                }
                delivered += whole;
                if (whole != want) {
                    // The file ended early: the cut block is read again below as the final one.
                    mpFile->Seek(static_cast<std::int32_t>(position + whole), FileInterface::kSeekBegin);
                }
                if (whole == want)
                    continue;
            }
        }
        if (mBlockFill == 0) {
            mBlockPosition = mpFile->Tell();
            const std::uint32_t got = mpFile->Read(mBlockBuffer, blockSize);
            mBlockLength = static_cast<std::int32_t>(std::min(got, blockSize));
            if (mBlockLength == 0)
                break;
            // The final block, when short, is stored as it is.
            if (mBlockLength == mBlockSize)
                TransformBlock(mBlockBuffer, true);
            ++mBlockIndex;
        }
        const std::uint32_t available = static_cast<std::uint32_t>(mBlockLength - mBlockFill);
        if (available == 0)
            break; // the data ended inside a short final block
        const std::uint32_t n = std::min(available, count - delivered);
        if (bytes != nullptr)
            std::memcpy(bytes + delivered, mBlockBuffer + mBlockFill, n);
        mBlockFill += static_cast<std::int32_t>(n);
        delivered += n;
        if (mBlockFill == mBlockSize)
            mBlockFill = 0;
    }
    return delivered;
}

void MetaStream::Skip(std::uint32_t count) {
    const std::uint32_t skipped = ReadAvailable(nullptr, count);
    if (skipped < count)
        Fail("skipped past the end of the data (%u of %u bytes)", skipped, count);
}

void MetaStream::MoveTo(std::uint32_t target) {
    const std::uint32_t position = GetPos();
    if (target == position || mpFile == nullptr)
        return;
    if (!mbBlockMode) {
        mpFile->Seek(static_cast<std::int32_t>(target), FileInterface::kSeekBegin);
        return;
    }
    if (target < position) {
        Fail("a block-transformed stream cannot move back to 0x%X", static_cast<unsigned>(target));
        return;
    }
    Skip(target - position);
}

std::uint32_t MetaStream::GetPos() {
    if (mpFile == nullptr)
        return 0;
    if (mMode == eModeRead && mbBlockMode && mBlockFill > 0)
        return mBlockPosition + static_cast<std::uint32_t>(mBlockFill);
    return mpFile->Tell();
}

std::uint32_t MetaStream::GetBytesLeft() {
    if (mpFile == nullptr)
        return 0;
    const std::uint32_t size = mMode == eModeRead ? mDataSize : mpFile->GetSize();
    const std::uint32_t position = GetPos();
    return size > position ? size - position : 0;
}

std::uint32_t MetaStream::Seek(std::int32_t position, int origin) {
    if (mpFile == nullptr)
        return 0;
    if (mMode != eModeRead || !mbBlockMode)
        return mpFile->Seek(position, origin);
    const std::int64_t base = origin == FileInterface::kSeekCurrent ? std::int64_t{GetPos()}
                              : origin == FileInterface::kSeekEnd   ? std::int64_t{mpFile->GetSize()}
                                                                    : 0;
    const std::int64_t target = base + position;
    if (target < std::int64_t{GetPos()} || target > std::int64_t{UINT32_MAX}) {
        Fail("a block-transformed stream cannot seek to %lld", static_cast<long long>(target));
        return FileInterface::kInvalidPosition;
    }
    MoveTo(static_cast<std::uint32_t>(target));
    return GetPos();
}

void MetaStream::Advance(std::int32_t count) {
    if (mpFile == nullptr || count == 0)
        return;
    if (mMode != eModeRead || (!mbBlockMode && count < 0)) {
        mpFile->Seek(count, FileInterface::kSeekCurrent);
        return;
    }
    if (count < 0) {
        Fail("a block-transformed stream cannot move back %lld bytes", -static_cast<long long>(count));
        return;
    }
    Skip(static_cast<std::uint32_t>(count));
}

template <class Bits> bool MetaStream::SerializeBits(Bits& value) {
    std::uint8_t bytes[sizeof(Bits)] = {};
    if (mMode != eModeRead) {
        StoreLE(bytes, value);
        return WriteData(bytes, sizeof bytes) == sizeof bytes;
    }
    if (ReadData(bytes, sizeof bytes) != sizeof bytes) {
        value = 0; // the end of the data cut it short: zero, not a mix of its bytes and zeros
        return false;
    }
    value = LoadLE<Bits>(bytes);
    return true;
}

bool MetaStream::Serialize(std::uint8_t& value) {
    return SerializeBits(value);
}

bool MetaStream::Serialize(std::uint16_t& value) {
    return SerializeBits(value);
}

bool MetaStream::Serialize(std::uint32_t& value) {
    return SerializeBits(value);
}

bool MetaStream::Serialize(std::int32_t& value) {
    auto bits = static_cast<std::uint32_t>(value);
    const bool whole = SerializeBits(bits);
    value = static_cast<std::int32_t>(bits);
    return whole;
}

bool MetaStream::Serialize(std::uint64_t& value) {
    return SerializeBits(value);
}

bool MetaStream::Serialize(float& value) {
    auto bits = std::bit_cast<std::uint32_t>(value);
    const bool whole = SerializeBits(bits);
    value = std::bit_cast<float>(bits);
    return whole;
}

void MetaStream::BeginBlock() {
    const std::uint32_t position = GetPos();
    if (mMode != eModeRead) {
        mSectionStack.push_back(position);
        std::uint32_t placeholder = position; // replaced by the size at EndBlock
        Serialize(placeholder);
        return;
    }
    std::uint32_t size = 0;
    Serialize(size);
    // The size counts its own four bytes; the section's end must lie inside the data.
    const std::uint32_t left = GetBytesLeft();
    std::uint64_t end = std::uint64_t{position} + size;
    if (size < 4) {
        Fail("a section size of %u is below 4", size);
        end = std::uint64_t{position} + 4;
    } else if (size - 4 > left) {
        Fail("a section of %u bytes does not fit the %u bytes left", size, left);
        end = std::uint64_t{position} + 4 + left;
    }
    mSectionStack.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(end, UINT32_MAX)));
}

void MetaStream::EndBlock() {
    if (mSectionStack.empty()) {
        mErrorFlags |= kMetaStreamErrorFailed;
        return;
    }
    const std::uint32_t end = mSectionStack.back();
    mSectionStack.pop_back();
    if (mpFile == nullptr)
        return;
    if (mMode != eModeRead) {
        std::uint32_t size = mpFile->Tell() - end;
        mpFile->Seek(static_cast<std::int32_t>(end), FileInterface::kSeekBegin);
        Serialize(size);
        mpFile->Seek(0, FileInterface::kSeekEnd);
        return;
    }
    const std::uint32_t position = GetPos();
    if (position > end) {
        Fail("a section's contents ran %u bytes past its end", position - end);
        if (!mbBlockMode)
            mpFile->Seek(static_cast<std::int32_t>(end), FileInterface::kSeekBegin);
        return;
    }
    MoveTo(end);
}

void MetaStream::SkipToBlockEnd() {
    if (mMode != eModeRead || mSectionStack.empty())
        return;
    const std::uint32_t end = mSectionStack.back();
    if (GetPos() > end) {
        Fail("a section's contents ran %u bytes past its end", GetPos() - end);
        return;
    }
    MoveTo(end);
}

std::uint32_t MetaStream::GetBlockBytesLeft() {
    const std::uint32_t left = GetBytesLeft();
    if (mMode != eModeRead || mSectionStack.empty())
        return left;
    const std::uint32_t end = mSectionStack.back();
    const std::uint32_t position = GetPos();
    return end > position ? std::min(end - position, left) : 0;
}

bool MetaStream::ReadText(std::uint32_t length, String& text) {
    const std::uint32_t left = GetBytesLeft();
    if (length > left) {
        Fail("a string of %u bytes does not fit the %u bytes left", length, left);
        return false;
    }
    String read(length, '\0');
    ReadData(read.data(), length);
    read.resize(std::strlen(read.c_str()));
    text = std::move(read);
    return true;
}

bool MetaStream::SerializeString(String& text) {
    const std::int32_t failuresBefore = mFailures;
    if (mMode != eModeRead) {
        auto length = static_cast<std::uint32_t>(text.size());
        Serialize(length);
        if (length != 0)
            WriteData(text.data(), length);
        return mFailures == failuresBefore && !mbWriteFailed;
    }
    std::uint32_t length = 0;
    Serialize(length);
    // A stored length of 0 leaves the text as it was: files rely on a member's default (set by
    // its constructor) surviving an empty stored value.
    if (length != 0)
        ReadText(length, text);
    return mFailures == failuresBefore;
}

bool MetaStream::SerializeStdString(std::string& text) {
    if (mMode != eModeRead) {
        String engineText(text.data(), text.size());
        return SerializeString(engineText);
    }
    String engineText(text.data(), text.size());
    const bool ok = SerializeString(engineText);
    text.assign(engineText.data(), engineText.size());
    return ok;
}

void MetaStream::AddClassEntry(const SerializedVersionInfo& info) {
    if (mMode == eModeRead)
        return;
    for (const ClassEntry& entry : mClasses) {
        if (entry.mTypeSymbolCrc == info.mTypeSymbolCrc)
            return;
    }
    mClasses.push_back(ClassEntry{info.mTypeSymbolCrc, info.mVersionCrc, nullptr});
}

MetaStream::ClassEntry* MetaStream::FindClassEntry(MetaClassDescription* description) {
    if (description == nullptr)
        return nullptr;
    for (ClassEntry& entry : mClasses) {
        if (description->HasHash(static_cast<std::uint32_t>(entry.mTypeSymbolCrc),
                                 static_cast<std::uint32_t>(entry.mTypeSymbolCrc >> 32)))
            return &entry;
    }
    return nullptr;
}

void MetaStream::AddMissingMemberHandler(MissingMemberHandler handler, void* userData) {
    if (handler != nullptr)
        mMissingMemberHandlers.push_back(HandlerEntry{handler, userData});
}

void MetaStream::RemoveMissingMemberHandler(MissingMemberHandler handler, void* userData) {
    for (auto it = mMissingMemberHandlers.end(); it != mMissingMemberHandlers.begin();) {
        --it;
        if (it->mpHandler == handler && it->mpUserData == userData) {
            mMissingMemberHandlers.erase(it);
            return;
        }
    }
}

bool MetaStream::CallMissingMemberHandler(const SerializedVersionInfo::MemberDesc& member) {
    if (mMissingMemberHandlers.empty())
        return false;
    const HandlerEntry& entry = mMissingMemberHandlers.back();
    return entry.mpHandler(this, &member, entry.mpUserData);
}
