#include "core/JobManager_Async.h"
#include "core/JobSet_Async.h"

#include "DeflateSamples.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Three chunks of different sizes, packed, with room for the inflated bytes.
struct Chunks {
    Chunks(size_t count = 3) {
        for (size_t i = 0; i < count; ++i) {
            original.push_back(MakeSampleBytes(20000 + 3000 * i, static_cast<uint32_t>(i) + 10));
            packed.push_back(MakeRawDeflate(original.back()));
            out.emplace_back(original.back().size(), 0xEE);
        }
    }
    void Submit(JobSet& set, size_t i) {
        set.Submit(packed[i].data(), static_cast<uint32_t>(packed[i].size()), out[i].data(),
                   static_cast<uint32_t>(out[i].size()));
    }
    std::vector<std::vector<uint8_t>> original, packed, out;
};

TEST(JobManager_Async, StartsOneWorkerPerProcessorAndAtLeastOne) {
    const struct {
        int reported;
        int workers;
    } cases[] = {{1, 1}, {0, 1}, {-3, 1}, {3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported);
        JobManager_Async manager(c.reported);
        EXPECT_EQ(manager.GetWorkerCount(), c.workers);
    }
    JobManager_Async platformManager;
    EXPECT_GE(platformManager.GetWorkerCount(), 1);
}

TEST(JobManager_Async, StartsItsWorkersWithTheFirstJob) {
    JobManager_Async manager(3);
    std::unique_ptr<JobSet> set = manager.CreateJobSet();
    EXPECT_EQ(manager.GetStartedWorkerCount(), 0);
    Chunks chunks;
    set->Begin(3);
    set->CompleteOne(); // the caller's own share starts nothing
    EXPECT_EQ(manager.GetStartedWorkerCount(), 0);
    chunks.Submit(*set, 0); // queued: the batch's last job is run by the caller
    EXPECT_EQ(manager.GetStartedWorkerCount(), 3);
    chunks.Submit(*set, 1);
    EXPECT_TRUE(set->Wait());
    EXPECT_FALSE(set->HasFailed());
    EXPECT_EQ(manager.GetJobsRun(), 2);
    EXPECT_EQ(chunks.out[0], chunks.original[0]);
    EXPECT_EQ(chunks.out[1], chunks.original[1]);
}

TEST(JobSet_Async, WaitReturnsAfterEveryChunkIsInflated) {
    for (int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        JobManager_Async manager(workers);
        std::unique_ptr<JobSet> set = manager.CreateJobSet();
        Chunks chunks;
        set->Begin(3);
        for (size_t i = 0; i < 3; ++i)
            chunks.Submit(*set, i);
        EXPECT_TRUE(set->Wait());
        EXPECT_FALSE(set->HasFailed());
        EXPECT_EQ(set->FirstFailedJob(), -1);
        EXPECT_EQ(manager.GetJobsRun(), 3);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(chunks.out[i], chunks.original[i]) << "chunk " << i;
    }
}

TEST(JobSet_Async, CorruptOrShortChunksAreReportedAsFailures) {
    JobManager_Async manager(2);
    std::unique_ptr<JobSet> set = manager.CreateJobSet();
    struct Case {
        const char* name;
        void (*spoil)(Chunks&);
    };
    const Case cases[] = {
        {"truncated stream", [](Chunks& c) { c.packed[1].resize(c.packed[1].size() / 2); }},
        {"invalid block",
         [](Chunks& c) {
             c.packed[1] = {0x07, 0x00};
         }},
        {"stream shorter than the chunk", [](Chunks& c) { c.out[1].resize(c.out[1].size() + 1); }},
        {"destination smaller than the stream", [](Chunks& c) { c.out[1].resize(c.out[1].size() - 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chunks chunks;
        c.spoil(chunks);
        set->Begin(3);
        for (size_t i = 0; i < 3; ++i)
            chunks.Submit(*set, i);
        set->Wait();
        EXPECT_TRUE(set->HasFailed());
        EXPECT_EQ(set->FirstFailedJob(), 1);
        EXPECT_EQ(chunks.out[0], chunks.original[0]);
        EXPECT_EQ(chunks.out[2], chunks.original[2]);
    }
    // The next batch starts without the old failure.
    Chunks good;
    set->Begin(1);
    good.Submit(*set, 0);
    set->Wait();
    EXPECT_FALSE(set->HasFailed());
    EXPECT_EQ(set->FirstFailedJob(), -1);
}

// The place counts inline completions too, and the earliest failure is the one reported
// whichever worker finishes first.
TEST(JobSet_Async, TheFirstFailedJobIsTheEarliestPlaceOfTheBatch) {
    JobManager_Async manager(4);
    std::unique_ptr<JobSet> set = manager.CreateJobSet();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Chunks chunks(6);
        chunks.packed[3].resize(chunks.packed[3].size() / 2);
        chunks.packed[5] = {0x07, 0x00};
        set->Begin(7);
        set->CompleteOne();
        for (size_t i = 0; i < 6; ++i)
            chunks.Submit(*set, i);
        set->Wait();
        EXPECT_EQ(set->FirstFailedJob(), 4);
        EXPECT_EQ(chunks.out[2], chunks.original[2]);
    }
}

TEST(JobSet_Async, BeginZeroThenWaitReturnsAtOnce) {
    JobManager_Async manager(1);
    std::unique_ptr<JobSet> set = manager.CreateJobSet();
    set->Begin(0);
    EXPECT_TRUE(set->Wait());
    EXPECT_FALSE(set->HasFailed());
    set->Begin(-1);
    EXPECT_TRUE(set->Wait());
}

TEST(JobSet_Async, InlineCompletionsCountTowardsTheBatch) {
    JobManager_Async manager(2);
    std::unique_ptr<JobSet> set = manager.CreateJobSet();
    Chunks chunks;
    set->Begin(3);
    set->CompleteOne();
    chunks.Submit(*set, 1);
    chunks.Submit(*set, 2);
    set->Wait();
    EXPECT_EQ(chunks.out[1], chunks.original[1]);
    EXPECT_EQ(chunks.out[2], chunks.original[2]);

    set->Begin(2);
    set->CompleteOne();
    set->CompleteOne();
    EXPECT_TRUE(set->Wait()); // every job done inline: the set is already signalled
    EXPECT_FALSE(set->HasFailed());
}

TEST(JobSet_Async, WaitWithPartOfTheBatchSubmittedWaitsForThatPart) {
    JobManager_Async manager(2);
    std::unique_ptr<JobSet> set = manager.CreateJobSet();
    Chunks chunks;
    set->Begin(3);
    chunks.Submit(*set, 0);
    chunks.Submit(*set, 1);
    set->Wait();
    EXPECT_EQ(chunks.out[0], chunks.original[0]);
    EXPECT_EQ(chunks.out[1], chunks.original[1]);
    chunks.Submit(*set, 2);
    set->Wait();
    EXPECT_EQ(chunks.out[2], chunks.original[2]);
    EXPECT_FALSE(set->HasFailed());
}

TEST(JobSet_Async, DestroyingASetWaitsForItsSubmittedJobs) {
    JobManager_Async manager(2);
    Chunks chunks(8);
    {
        std::unique_ptr<JobSet> set = manager.CreateJobSet();
        set->Begin(8);
        for (size_t i = 0; i < 8; ++i)
            chunks.Submit(*set, i);
    }
    // No worker may write into the buffers or the set after this point.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(chunks.out[i], chunks.original[i]) << "chunk " << i;
}

// The caller would only wait for it: a batch's last job runs inside Submit, so a batch of one
// never waits for a worker.
TEST(JobSet_Async, TheLastJobOfABatchIsInflatedInsideSubmit) {
    JobManager_Async manager(2);
    std::unique_ptr<JobSet> set = manager.CreateJobSet();
    Chunks chunks;
    set->Begin(1);
    chunks.Submit(*set, 0);
    EXPECT_EQ(chunks.out[0], chunks.original[0]);
    EXPECT_EQ(manager.GetJobsRun(), 1);
    EXPECT_TRUE(set->Wait());

    set->Begin(2);
    set->CompleteOne();
    chunks.Submit(*set, 1);
    EXPECT_EQ(chunks.out[1], chunks.original[1]);
    EXPECT_TRUE(set->Wait());
    EXPECT_FALSE(set->HasFailed());
}

// Each stored stream is scrambled; the job's prepare step restores it in place before the
// inflation, on whichever thread runs the job.
struct Scrambled {
    static constexpr uint8_t kMask = 0x5A;
    static void Unscramble(const void* context, void* bytes, uint32_t length) {
        auto* p = static_cast<uint8_t*>(bytes);
        for (uint32_t i = 0; i < length; ++i)
            p[i] ^= kMask;
        // The context names the slot that records the thread.
        *static_cast<std::thread::id*>(const_cast<void*>(context)) = std::this_thread::get_id();
    }
};

TEST(JobSet_Async, APreparedJobRunsItsPrepareStepBeforeInflating) {
    JobManager_Async manager(2);
    std::unique_ptr<JobSet> set = manager.CreateJobSet();
    Chunks chunks(6);
    std::vector<std::thread::id> ranOn(6);
    set->Begin(6);
    for (size_t i = 0; i < 6; ++i) {
        for (uint8_t& b : chunks.packed[i])
            b ^= Scrambled::kMask;
        set->SubmitPrepared(chunks.packed[i].data(), static_cast<uint32_t>(chunks.packed[i].size()),
                            chunks.out[i].data(), static_cast<uint32_t>(chunks.out[i].size()), &Scrambled::Unscramble,
                            &ranOn[i]);
    }
    EXPECT_TRUE(set->Wait());
    EXPECT_FALSE(set->HasFailed());
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(chunks.out[i], chunks.original[i]) << "chunk " << i;
        EXPECT_NE(ranOn[i], std::thread::id()) << "chunk " << i;
    }
}

// The only worker is busy with a long job: rather than sleep, the waiting thread runs the jobs
// queued behind it.
TEST(JobSet_Async, WaitRunsQueuedJobsOnTheWaitingThread) {
    std::vector<uint8_t> zeros(64u << 20);
    std::vector<uint8_t> packedZeros = MakeRawDeflate(zeros);
    JobManager_Async manager(1);
    std::unique_ptr<JobSet> set = manager.CreateJobSet();
    Chunks chunks(3);
    std::vector<std::thread::id> ranOn(4);
    set->Begin(4);
    for (uint8_t& b : packedZeros)
        b ^= Scrambled::kMask;
    set->SubmitPrepared(packedZeros.data(), static_cast<uint32_t>(packedZeros.size()), zeros.data(),
                        static_cast<uint32_t>(zeros.size()), &Scrambled::Unscramble, &ranOn[0]);
    for (size_t i = 0; i < 3; ++i) {
        for (uint8_t& b : chunks.packed[i])
            b ^= Scrambled::kMask;
        set->SubmitPrepared(chunks.packed[i].data(), static_cast<uint32_t>(chunks.packed[i].size()),
                            chunks.out[i].data(), static_cast<uint32_t>(chunks.out[i].size()), &Scrambled::Unscramble,
                            &ranOn[i + 1]);
    }
    EXPECT_TRUE(set->Wait());
    EXPECT_FALSE(set->HasFailed());
    EXPECT_EQ(manager.GetJobsRun(), 4);
    // Whichever thread took the long job, one of the queued ones before the last (which
    // Submit ran itself) ran on this thread.
    const std::thread::id self = std::this_thread::get_id();
    EXPECT_TRUE(ranOn[0] == self || ranOn[1] == self || ranOn[2] == self);
    EXPECT_EQ(ranOn[3], self);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(chunks.out[i], chunks.original[i]) << "chunk " << i;
}

// Call jobs record the thread that ran them, each in its own slot of the context.
struct CallRecord {
    std::vector<std::thread::id> ranOn;
    std::atomic<int> ran{0};
    static void Record(const void* context, int index) {
        auto& record = *static_cast<CallRecord*>(const_cast<void*>(context));
        record.ranOn[static_cast<size_t>(index)] = std::this_thread::get_id();
        record.ran.fetch_add(1, std::memory_order_release);
    }
};

// Calls submitted before the batch's last are queued: with this thread neither submitting nor
// waiting, only the workers can run them. The call that ends the batch runs inside SubmitCalls.
TEST(JobSet_Async, CallsRunOnTheWorkersAndTheCallEndingTheBatchOnTheSubmittingThread) {
    JobManager_Async manager(3);
    std::unique_ptr<JobSet> set = manager.CreateJobSet();
    CallRecord queued;
    queued.ranOn.resize(12);
    CallRecord last;
    last.ranOn.resize(3);
    set->Begin(15);
    set->SubmitCalls(&CallRecord::Record, &queued, 12);
    EXPECT_EQ(manager.GetStartedWorkerCount(), 3);
    for (int spins = 0; queued.ran.load(std::memory_order_acquire) < 12 && spins < 20000; ++spins)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(queued.ran.load(std::memory_order_acquire), 12) << "the workers did not run the queued calls";
    const std::thread::id self = std::this_thread::get_id();
    for (size_t i = 0; i < 12; ++i)
        EXPECT_NE(queued.ranOn[i], self) << "call " << i;

    set->SubmitCalls(&CallRecord::Record, &last, 3);
    EXPECT_EQ(last.ranOn[2], self);
    EXPECT_TRUE(set->Wait());
    EXPECT_EQ(last.ran.load(), 3);
    EXPECT_EQ(set->FirstFailedJob(), -1);
    EXPECT_EQ(manager.GetJobsRun(), 15);
}

// A set mixing call jobs and inflations keeps their places: a corrupt chunk after the calls is
// reported at its own place.
TEST(JobSet_Async, CallJobsTakeTheirPlacesAmongTheBatchesOtherJobs) {
    JobManager_Async manager(2);
    std::unique_ptr<JobSet> set = manager.CreateJobSet();
    Chunks chunks(2);
    chunks.packed[1].assign(chunks.packed[1].size(), 0xFF);
    CallRecord calls;
    calls.ranOn.resize(4);
    set->Begin(6);
    chunks.Submit(*set, 0);
    set->SubmitCalls(&CallRecord::Record, &calls, 4);
    chunks.Submit(*set, 1);
    EXPECT_TRUE(set->Wait());
    EXPECT_EQ(calls.ran.load(), 4);
    EXPECT_EQ(set->FirstFailedJob(), 5);
    EXPECT_EQ(chunks.out[0], chunks.original[0]);
}

TEST(JobManager_Async, ShutsDownWithJobsStillQueuedAndTheirSetsDoNotHang) {
    Chunks chunks(64);
    std::unique_ptr<JobSet> set;
    {
        JobManager_Async manager(1);
        set = manager.CreateJobSet();
        set->Begin(64);
        for (size_t i = 0; i < 64; ++i)
            chunks.Submit(*set, i);
    }
    // Whatever the workers had not taken was dropped and counted as failed.
    EXPECT_TRUE(set->Wait());
    bool allInflated = true;
    for (size_t i = 0; i < 64; ++i)
        allInflated = allInflated && chunks.out[i] == chunks.original[i];
    EXPECT_TRUE(allInflated || set->HasFailed());
    EXPECT_FALSE(allInflated && set->HasFailed());
}

TEST(JobManager_Async, MoreThan0xFFFFQueuedJobsAllRun) {
    // A large first job keeps the only worker busy while the rest queue up behind it.
    std::vector<uint8_t> zeros(64u << 20);
    std::vector<uint8_t> packedZeros = MakeRawDeflate(zeros);
    // An empty final stored block: a whole stream that inflates to no bytes.
    static const uint8_t kEmptyStream[] = {0x01, 0x00, 0x00, 0xFF, 0xFF};
    JobManager_Async manager(1);
    std::unique_ptr<JobSet> set = manager.CreateJobSet();
    const int kJobs = 0x10000 + 100;
    set->Begin(kJobs);
    set->Submit(packedZeros.data(), static_cast<uint32_t>(packedZeros.size()), zeros.data(),
                static_cast<uint32_t>(zeros.size()));
    uint8_t unused = 0;
    for (int i = 1; i < kJobs; ++i)
        set->Submit(kEmptyStream, sizeof kEmptyStream, &unused, 0);
    EXPECT_TRUE(set->Wait());
    EXPECT_FALSE(set->HasFailed());
}

TEST(JobManager_Async, ManyManagersStartAndStopCleanly) {
    for (int i = 0; i < 20; ++i) {
        JobManager_Async manager(3);
        if (i % 2 == 0) {
            Chunks chunks(1);
            std::unique_ptr<JobSet> set = manager.CreateJobSet();
            set->Begin(1);
            chunks.Submit(*set, 0);
            set->Wait();
            EXPECT_EQ(chunks.out[0], chunks.original[0]);
        }
    }
}

} // namespace
