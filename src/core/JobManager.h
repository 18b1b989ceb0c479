#pragma once

#include <cstdint>
#include <memory>

// A batch of jobs that one caller submits and then waits for. Protocol: Begin with the number
// of jobs, then at most that many Submit and CompleteOne calls together, then Wait. The
// source and destination of every submitted job belong to the caller and must stay alive
// until Wait returns.
class JobSet {
public:
    virtual ~JobSet() = default;

    // Starts a batch of count jobs and forgets any failure of the previous batch.
    virtual void Begin(int count) = 0;
    // Returns once every job submitted so far has finished; when fewer jobs were submitted
    // than begun, the rest may still be submitted after it returns. Always true.
    virtual bool Wait() = 0;
    // Counts one job of the batch as done by the caller itself.
    virtual void CompleteOne() = 0;
    // Queues the raw inflation of source into destination; the job fails unless the stream
    // ends and fills exactly destinationCapacity bytes.
    virtual void Submit(const void* source, uint32_t sourceLength, void* destination, uint32_t destinationCapacity) = 0;
    // Work a job does on its source bytes, in place, before inflating them (deciphering).
    using PrepareFunction = void (*)(const void* context, void* bytes, uint32_t length);
    // As Submit, with prepare(context, source, sourceLength) run first by the thread that runs
    // the job; the context must stay alive and unchanged until Wait returns. This base runs
    // prepare on the calling thread, then Submit.
    virtual void SubmitPrepared(void* source, uint32_t sourceLength, void* destination, uint32_t destinationCapacity,
                                PrepareFunction prepare, const void* context) {
        prepare(context, source, sourceLength);
        Submit(source, sourceLength, destination, destinationCapacity);
    }
    // Work that stands alone and cannot fail: call(context, index).
    using CallFunction = void (*)(const void* context, int index);
    // Submits count jobs at once, call(context, 0) to call(context, count - 1), as the batch's
    // next count places; the context must stay alive until Wait returns. The jobs touch only
    // what their index gives them, so any thread may run any of them. This base runs them on
    // the calling thread.
    virtual void SubmitCalls(CallFunction call, const void* context, int count) {
        for (int index = 0; index < count; ++index) {
            call(context, index);
            CompleteOne();
        }
    }
    // Whether a job of the current batch failed (corrupt or short data, or never run); read it
    // after Wait.
    virtual bool HasFailed() const { return FirstFailedJob() >= 0; }
    // The first failed job of the current batch, counted by its place among the batch's Submit
    // and CompleteOne calls (from 0), or -1 when none failed; read it after Wait.
    virtual int FirstFailedJob() const = 0;
};

// Runs jobs on worker threads (a set may also run some of its jobs on the thread that submits
// and waits for them).
class JobManager {
public:
    virtual ~JobManager() = default;

    // A new job set bound to this manager. A manager that a std::shared_ptr owns may keep itself
    // alive for its sets (JobManager_Async does); otherwise, once the manager is gone the set may
    // only be waited on and destroyed.
    virtual std::unique_ptr<JobSet> CreateJobSet() = 0;
};
