#pragma once

#include "core/JobManager.h"
#include "core/Thread.h"
#include "platform/CriticalSection.h"
#include "platform/Semaphore.h"

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

class JobSet_Async;

// Runs jobs first in, first out on one worker thread per processor. The only job kind is
// the raw inflation of a compressed archive chunk, after an optional prepare step on its bytes
// (deciphering). Destroying the manager stops and joins the
// workers; jobs still queued then are not run, and their sets report them as failed.
class JobManager_Async final : public JobManager {
public:
    // One worker per processor the platform reports.
    JobManager_Async();
    // One worker per reported processor; at least one, also when the report is 0 or less.
    explicit JobManager_Async(int reportedProcessorCount);
    ~JobManager_Async() override;

    std::unique_ptr<JobSet> CreateJobSet() override;

    int GetWorkerCount() const { return static_cast<int>(mWorkers.size()); }
    // Jobs run so far, failed ones included: by the workers, and by the threads of the sets
    // that ran their own (JobSet_Async).
    int GetJobsRun() const { return mJobsRun.load(std::memory_order_acquire); }

    // Queues one raw-inflate job of the set, submitted at that place of its batch, and wakes a
    // worker. Thread-safe.
    void QueueJob(JobSet_Async* set, int position, const void* source, uint32_t sourceLength, void* destination,
                  uint32_t destinationCapacity, JobSet::PrepareFunction prepare = nullptr,
                  const void* context = nullptr);
    // Runs the job on the calling thread and reports it to its set. Thread-safe.
    void RunJobHere(JobSet_Async* set, int position, const void* source, uint32_t sourceLength, void* destination,
                    uint32_t destinationCapacity, JobSet::PrepareFunction prepare, const void* context);
    // Takes the oldest queued job, of any set, and runs it on the calling thread; false when
    // the queue is empty. A worker woken for it later finds nothing and sleeps again.
    bool RunQueuedJob();

private:
    enum JobKind { eJobRawInflate = 0 };

    struct Job {
        JobKind mKind;
        JobSet_Async* mpSet;
        int mPosition;
        const void* mpSource;
        uint32_t mSourceLength;
        void* mpDestination;
        uint32_t mDestinationCapacity;
        JobSet::PrepareFunction mPrepare;
        const void* mpContext;
    };

    static int WorkerLoop(void* manager);
    static bool RunJob(const Job& job);
    void FinishJob(const Job& job, bool succeeded);

    std::atomic<bool> mbRunning{false};
    std::atomic<int> mJobsRun{0};
    std::vector<std::unique_ptr<Thread>> mWorkers;
    CriticalSection mQueueLock;
    std::deque<Job> mQueue;
    Semaphore mSemaphore;
};
