#include "core/JobManagerSlot.h"

JobManagerSlot::Loan::Loan(Loan&& other) noexcept
    : mpSlot(other.mpSlot), mpManager(other.mpManager), mGeneration(other.mGeneration) {
    other.mpSlot = nullptr;
}

JobManagerSlot::Loan::~Loan() {
    if (mpSlot != nullptr)
        mpSlot->GiveBack(mGeneration);
}

JobManagerSlot::Loan JobManagerSlot::Borrow() {
    std::lock_guard<std::mutex> lock(mMutex);
    // Nothing to hold back while none is set: such a loan is not counted.
    if (mpManager == nullptr)
        return Loan(nullptr, nullptr, 0);
    ++mCurrentLoans;
    return Loan(this, mpManager, mGeneration);
}

void JobManagerSlot::GiveBack(std::uint64_t generation) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (generation == mGeneration) {
        --mCurrentLoans;
    } else if (--mEarlierLoans == 0) {
        mReturned.notify_all();
    }
}

void JobManagerSlot::Set(JobManager* manager) {
    std::unique_lock<std::mutex> lock(mMutex);
    if (manager == mpManager)
        return;
    mpManager = manager;
    ++mGeneration;
    mEarlierLoans += mCurrentLoans;
    mCurrentLoans = 0;
    mReturned.wait(lock, [this] { return mEarlierLoans == 0; });
}

JobManager* JobManagerSlot::Peek() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mpManager;
}
