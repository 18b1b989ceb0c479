#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <sys/resource.h>
#include <system_error>

// Lowers the process's descriptor limit so that exactly spare more descriptors can be opened
// than are open now (free numbers below the open ones count), and restores it when it goes.
class ScopedDescriptorLimit {
public:
    explicit ScopedDescriptorLimit(int spare) {
        if (getrlimit(RLIMIT_NOFILE, &mPrevious) != 0) {
            ADD_FAILURE() << "no descriptor limit to lower";
            return;
        }
        std::set<int> open;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
            open.insert(std::stoi(entry.path().filename().string()));
        // The listing's own descriptor is among them, and closed again now.
        for (auto it = open.begin(); it != open.end();)
            it = fcntl(*it, F_GETFD) == -1 ? open.erase(it) : std::next(it);
        int number = 0;
        for (int free = 0;; ++number) {
            if (open.count(number) == 0 && ++free > spare)
                break;
        }
        rlimit lowered = mPrevious;
        lowered.rlim_cur = static_cast<rlim_t>(number);
        if (setrlimit(RLIMIT_NOFILE, &lowered) != 0)
            ADD_FAILURE() << "cannot lower the descriptor limit to " << number;
        else
            mbLowered = true;
    }
    ~ScopedDescriptorLimit() {
        if (mbLowered)
            setrlimit(RLIMIT_NOFILE, &mPrevious);
    }
    ScopedDescriptorLimit(const ScopedDescriptorLimit&) = delete;
    ScopedDescriptorLimit& operator=(const ScopedDescriptorLimit&) = delete;

private:
    rlimit mPrevious{};
    bool mbLowered = false;
};
