#include "core/JobManagerSlot.h"

#include "core/JobManager.h"

#include <utility>

std::shared_ptr<JobManager> JobManagerSlot::Get() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mpManager;
}

void JobManagerSlot::Set(std::shared_ptr<JobManager> manager) {
    std::shared_ptr<JobManager> previous;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        previous = std::exchange(mpManager, std::move(manager));
    }
    // Let go outside the lock: the last reference destroys the manager, which joins its workers.
}
