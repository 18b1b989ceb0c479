#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class JobManager;

// Where threads find the job manager that may be replaced or taken away while they run (an
// engine restart destroys it). A thread borrows the manager for the length of its use; Set
// returns only once every loan of the manager it replaces has been given back, so the caller
// may destroy the old manager right after. Any thread may borrow; Set must not be called by a
// thread that holds a loan (it would wait for itself).
class JobManagerSlot {
public:
    // The manager while the loan lasts, or null when none was set.
    class Loan {
    public:
        Loan(Loan&& other) noexcept;
        ~Loan();
        Loan(const Loan&) = delete;
        Loan& operator=(const Loan&) = delete;
        Loan& operator=(Loan&&) = delete;

        JobManager* Get() const { return mpManager; }

    private:
        friend class JobManagerSlot;
        Loan(JobManagerSlot* slot, JobManager* manager, std::uint64_t generation)
            : mpSlot(slot), mpManager(manager), mGeneration(generation) {}

        JobManagerSlot* mpSlot;
        JobManager* mpManager;
        std::uint64_t mGeneration;
    };

    JobManagerSlot() = default;
    JobManagerSlot(const JobManagerSlot&) = delete;
    JobManagerSlot& operator=(const JobManagerSlot&) = delete;

    Loan Borrow();
    // Makes manager the one lent from now on and waits until the previous one is back.
    void Set(JobManager* manager);
    // The manager set now, for comparisons; using it needs a loan.
    JobManager* Peek() const;

private:
    void GiveBack(std::uint64_t generation);

    mutable std::mutex mMutex;
    std::condition_variable mReturned;
    JobManager* mpManager = nullptr;
    // Loans of the manager set now, and of the ones replaced before it.
    std::uint64_t mGeneration = 0;
    int mCurrentLoans = 0;
    int mEarlierLoans = 0;
};
