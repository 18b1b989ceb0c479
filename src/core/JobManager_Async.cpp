#include "core/JobManager_Async.h"

#include "core/JobSet_Async.h"
#include "core/RawInflate.h"
#include "platform/ProcessorInfo.h"

#include <climits>

// No practical ceiling on the semaphore: a release refused at a ceiling of 0xFFFF would leave
// a queued job without a worker and its set waiting for ever.
JobManager_Async::JobManager_Async(int reportedProcessorCount)
    : mWorkerCount(reportedProcessorCount > 0 ? reportedProcessorCount : 1), mSemaphore(0, INT_MAX) {
    mbRunning.store(true);
}

void JobManager_Async::StartWorkers() {
    if (mbStarted.load(std::memory_order_acquire))
        return;
    CriticalSectionLock lock(mStartLock);
    if (mbStarted.load(std::memory_order_relaxed))
        return;
    for (int i = 0; i < mWorkerCount; ++i) {
        mWorkers.push_back(std::make_unique<Thread>(&JobManager_Async::WorkerLoop, this));
        // A worker that fails to start stays in the list without a thread; waiting skips it.
        mWorkers.back()->Start();
    }
    mbStarted.store(true, std::memory_order_release);
}

int JobManager_Async::GetStartedWorkerCount() const {
    return mbStarted.load(std::memory_order_acquire) ? static_cast<int>(mWorkers.size()) : 0;
}

JobManager_Async::JobManager_Async() : JobManager_Async(ProcessorInfo::GetProcessorCount()) {}

// The last owner of a shared manager must not be one of its own jobs: this joins the workers.
JobManager_Async::~JobManager_Async() {
    CriticalSectionLock starting(mStartLock);
    mbRunning.store(false);
    mSemaphore.Release(static_cast<int>(mWorkers.size()));
    Thread::WaitForAll(mWorkers, Thread::kInfinite);
    mWorkers.clear();

    // Their sets would otherwise wait for them for ever.
    std::deque<Job> dropped;
    {
        CriticalSectionLock lock(mQueueLock);
        dropped.swap(mQueue);
    }
    for (const Job& job : dropped)
        job.mpSet->FinishJob(job.mPosition, false);
}

std::unique_ptr<JobSet> JobManager_Async::CreateJobSet() {
    // Empty for a manager no shared_ptr owns (one on the stack): its owner outlives its sets.
    return std::make_unique<JobSet_Async>(*this, weak_from_this().lock());
}

void JobManager_Async::QueueJob(JobSet_Async* set, int position, const void* source, uint32_t sourceLength,
                                void* destination, uint32_t destinationCapacity, JobSet::PrepareFunction prepare,
                                const void* context) {
    StartWorkers();
    {
        CriticalSectionLock lock(mQueueLock);
        mQueue.push_back({eJobRawInflate, set, position, source, sourceLength, destination, destinationCapacity,
                          prepare, context, nullptr, 0});
    }
    mSemaphore.Release(1);
}

void JobManager_Async::QueueCalls(JobSet_Async* set, int firstPosition, JobSet::CallFunction call, const void* context,
                                  int count) {
    if (count <= 0)
        return;
    StartWorkers();
    {
        CriticalSectionLock lock(mQueueLock);
        for (int index = 0; index < count; ++index)
            mQueue.push_back(
                {eJobCall, set, firstPosition + index, nullptr, 0, nullptr, 0, nullptr, context, call, index});
    }
    // One release for them all: a wake per job would cost a system call each.
    mSemaphore.Release(count);
}

void JobManager_Async::RunCallHere(JobSet_Async* set, int position, JobSet::CallFunction call, const void* context,
                                   int index) {
    const Job job{eJobCall, set, position, nullptr, 0, nullptr, 0, nullptr, context, call, index};
    FinishJob(job, RunJob(job));
}

void JobManager_Async::RunJobHere(JobSet_Async* set, int position, const void* source, uint32_t sourceLength,
                                  void* destination, uint32_t destinationCapacity, JobSet::PrepareFunction prepare,
                                  const void* context) {
    const Job job{eJobRawInflate, set,     position, source, sourceLength, destination, destinationCapacity,
                  prepare,        context, nullptr,  0};
    FinishJob(job, RunJob(job));
}

bool JobManager_Async::RunQueuedJob() {
    Job job;
    {
        CriticalSectionLock lock(mQueueLock);
        if (mQueue.empty())
            return false;
        job = mQueue.front();
        mQueue.pop_front();
    }
    FinishJob(job, RunJob(job));
    return true;
}

bool JobManager_Async::RunJob(const Job& job) {
    switch (job.mKind) {
    case eJobRawInflate: {
        // The job owns its source bytes until its set hears of it.
        if (job.mPrepare != nullptr)
            job.mPrepare(job.mpContext, const_cast<void*>(job.mpSource), job.mSourceLength);
        uint32_t produced = job.mDestinationCapacity;
        int result = RawInflate(job.mpDestination, &produced, job.mpSource, job.mSourceLength);
        return result == 0 && produced == job.mDestinationCapacity;
    }
    case eJobCall:
        job.mCall(job.mpContext, job.mIndex);
        return true;
    }
    return false;
}

void JobManager_Async::FinishJob(const Job& job, bool succeeded) {
    // Counted before the set hears of it, so a caller whose Wait returned sees the count.
    mJobsRun.fetch_add(1, std::memory_order_acq_rel);
    job.mpSet->FinishJob(job.mPosition, succeeded);
}

int JobManager_Async::WorkerLoop(void* argument) {
    JobManager_Async& manager = *static_cast<JobManager_Async*>(argument);
    while (manager.mbRunning.load()) {
        manager.mSemaphore.Acquire();
        if (!manager.mbRunning.load())
            break;
        manager.RunQueuedJob();
    }
    return 0;
}
