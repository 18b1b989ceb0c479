#pragma once

#include <memory>
#include <mutex>

class JobManager;

// Where threads find the job manager that an engine restart replaces or takes away while they
// run. The slot shares the manager with its users: a thread takes its own reference for the
// length of its use (Get), so a manager taken away lives on until its last user lets it go, and
// is destroyed by that user's thread. Any thread may get and set.
class JobManagerSlot {
public:
    JobManagerSlot() = default;
    JobManagerSlot(const JobManagerSlot&) = delete;
    JobManagerSlot& operator=(const JobManagerSlot&) = delete;

    // The manager set now, held for the caller; null when none is set.
    std::shared_ptr<JobManager> Get() const;
    // Makes manager the one handed out from now on; users of the previous one keep theirs.
    void Set(std::shared_ptr<JobManager> manager);

private:
    mutable std::mutex mMutex;
    std::shared_ptr<JobManager> mpManager;
};
