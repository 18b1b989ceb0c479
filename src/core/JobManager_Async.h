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

// Runs jobs first in, first out on one worker thread per processor. A job is either the raw
// inflation of a compressed archive chunk, after an optional prepare step on its bytes
// (deciphering), or a call of a function with a context and an index (JobSet::SubmitCalls). The workers start with the
// first job queued, so a run that never reads a compressed chunk starts no thread. Destroying the manager stops and
// joins the workers; jobs still queued then are not run, and their sets report them as failed.
//
// A manager owned by a std::shared_ptr is shared with the sets it makes: it is destroyed only
// once the last of them and of its other owners is gone, so no set outlives its workers, and a
// thread that holds a set or a reference may go on queueing while the engine lets the manager go.
class JobManager_Async final : public JobManager, public std::enable_shared_from_this<JobManager_Async> {
public:
    // One worker per processor the platform reports.
    JobManager_Async();
    // One worker per reported processor; at least one, also when the report is 0 or less.
    explicit JobManager_Async(int reportedProcessorCount);
    ~JobManager_Async() override;

    std::unique_ptr<JobSet> CreateJobSet() override;

    // The workers it runs once started.
    int GetWorkerCount() const { return mWorkerCount; }
    // The workers started so far: 0 until the first job is queued, then GetWorkerCount.
    int GetStartedWorkerCount() const;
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
    // Queues count call jobs of the set, call(context, 0) to call(context, count - 1) at places
    // firstPosition onwards, under one lock, and wakes as many workers as can take them.
    // Thread-safe.
    void QueueCalls(JobSet_Async* set, int firstPosition, JobSet::CallFunction call, const void* context, int count);
    // Runs call(context, index) on the calling thread and reports it to its set at position.
    void RunCallHere(JobSet_Async* set, int position, JobSet::CallFunction call, const void* context, int index);
    // Takes the oldest queued job, of any set, and runs it on the calling thread; false when
    // the queue is empty. A worker woken for it later finds nothing and sleeps again.
    bool RunQueuedJob();

private:
    enum JobKind { eJobRawInflate = 0, eJobCall = 1 };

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
        JobSet::CallFunction mCall;
        int mIndex;
    };

    void StartWorkers();
    static int WorkerLoop(void* manager);
    static bool RunJob(const Job& job);
    void FinishJob(const Job& job, bool succeeded);

    int mWorkerCount;
    std::atomic<bool> mbStarted{false};
    CriticalSection mStartLock; // guards mWorkers while they start
    std::atomic<bool> mbRunning{false};
    std::atomic<int> mJobsRun{0};
    std::vector<std::unique_ptr<Thread>> mWorkers;
    CriticalSection mQueueLock;
    std::deque<Job> mQueue;
    Semaphore mSemaphore;
};
