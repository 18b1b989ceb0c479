#pragma once

#include "core/JobManager.h"
#include "platform/Event.h"

#include <atomic>
#include <climits>
#include <memory>
#include <utility>

class JobManager_Async;

// The job set of JobManager_Async. Only the submitting thread calls Begin, Submit,
// CompleteOne and Wait; workers only report finished jobs. The last job of a batch runs on the
// submitting thread inside Submit (a batch of one job never waits for a worker), and Wait runs
// queued jobs on the waiting thread while its own are pending.
class JobSet_Async final : public JobSet {
public:
    // owner, when not null, is the manager shared: the set keeps it alive until the set is gone.
    explicit JobSet_Async(JobManager_Async& manager, std::shared_ptr<JobManager_Async> owner = nullptr)
        : mpOwner(std::move(owner)), mManager(manager) {}
    // Waits for the jobs already submitted, so that no worker touches the set afterwards.
    ~JobSet_Async() override;

    void Begin(int count) override;
    bool Wait() override;
    void CompleteOne() override;
    void Submit(const void* source, uint32_t sourceLength, void* destination, uint32_t destinationCapacity) override;
    void SubmitPrepared(void* source, uint32_t sourceLength, void* destination, uint32_t destinationCapacity,
                        PrepareFunction prepare, const void* context) override;
    // The last call runs on the submitting thread when it ends the batch; the others are queued
    // together.
    void SubmitCalls(CallFunction call, const void* context, int count) override;
    int FirstFailedJob() const override;

    // Called by a worker (or by the manager for a job it drops) once per submitted job, with
    // the place the job was submitted at.
    void FinishJob(int position, bool succeeded);

private:
    void FinishOne();

    // First, so that it goes last: the manager outlives everything else of the set.
    std::shared_ptr<JobManager_Async> mpOwner;
    JobManager_Async& mManager;
    Event mDone;
    int mTotal = 0;
    std::atomic<int> mPending{0};
    int mSubmitted = 0;
    // The lowest place of a failed job; kNoFailure when none failed.
    static constexpr int kNoFailure = INT_MAX;
    std::atomic<int> mFirstFailed{kNoFailure};
};
