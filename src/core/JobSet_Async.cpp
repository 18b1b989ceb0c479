#include "core/JobSet_Async.h"

#include "core/JobManager_Async.h"
#include "core/Thread.h"

JobSet_Async::~JobSet_Async() {
    Wait();
}

void JobSet_Async::Begin(int count) {
    // A negative batch would otherwise leave Wait waiting for an event that never comes.
    if (count < 0)
        count = 0;
    mDone.Reset();
    mTotal = count;
    mPending.store(count, std::memory_order_release);
    mSubmitted = 0;
    mFirstFailed.store(kNoFailure, std::memory_order_release);
}

void JobSet_Async::Submit(const void* source, uint32_t sourceLength, void* destination, uint32_t destinationCapacity) {
    const int position = mSubmitted++;
    // The caller waits right after the batch's last job: run it here instead of handing it over.
    if (position == mTotal - 1)
        mManager.RunJobHere(this, position, source, sourceLength, destination, destinationCapacity, nullptr, nullptr);
    else
        mManager.QueueJob(this, position, source, sourceLength, destination, destinationCapacity);
}

void JobSet_Async::SubmitPrepared(void* source, uint32_t sourceLength, void* destination, uint32_t destinationCapacity,
                                  PrepareFunction prepare, const void* context) {
    const int position = mSubmitted++;
    if (position == mTotal - 1)
        mManager.RunJobHere(this, position, source, sourceLength, destination, destinationCapacity, prepare, context);
    else
        mManager.QueueJob(this, position, source, sourceLength, destination, destinationCapacity, prepare, context);
}

void JobSet_Async::SubmitCalls(CallFunction call, const void* context, int count) {
    if (count <= 0)
        return;
    const int first = mSubmitted;
    mSubmitted += count;
    const bool endsBatch = mSubmitted == mTotal;
    const int queued = endsBatch ? count - 1 : count;
    if (queued > 0)
        mManager.QueueCalls(this, first, call, context, queued);
    if (endsBatch)
        mManager.RunCallHere(this, first + queued, call, context, queued);
}

void JobSet_Async::CompleteOne() {
    ++mSubmitted;
    FinishOne();
}

void JobSet_Async::FinishJob(int position, bool succeeded) {
    // Recorded before the count drops, so a waiter that sees the count also sees the failure.
    if (!succeeded) {
        int first = mFirstFailed.load(std::memory_order_acquire);
        while (position < first && !mFirstFailed.compare_exchange_weak(first, position, std::memory_order_acq_rel)) {
        }
    }
    FinishOne();
}

int JobSet_Async::FirstFailedJob() const {
    const int first = mFirstFailed.load(std::memory_order_acquire);
    return first == kNoFailure ? -1 : first;
}

void JobSet_Async::FinishOne() {
    // The last thing a worker does with the set: once the count drops, a waiter may return
    // and destroy it. Event::Set is safe against that.
    if (mPending.fetch_sub(1, std::memory_order_acq_rel) == 1)
        mDone.Set();
}

bool JobSet_Async::Wait() {
    // Jobs submitted and not finished yet; the rest of the batch is counted as pending too.
    auto running = [this] { return mPending.load(std::memory_order_acquire) - (mTotal - mSubmitted); };
    // Help instead of sleeping: any queued job (of this set or another) brings the wait nearer.
    while (running() > 0 && mManager.RunQueuedJob()) {
    }
    if (mSubmitted < mTotal) {
        // The event only fires when the whole batch is done; poll for the part submitted so
        // far. The pending count cannot reach 0 here, so no worker is left touching the event.
        while (running() > 0)
            Thread::Sleep(5);
    } else if (mTotal != 0) {
        mDone.Wait();
    }
    return true;
}
