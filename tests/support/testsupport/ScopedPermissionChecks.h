#pragma once

#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Makes file permissions hold for the calling thread even when it runs as root: takes the
// capabilities that pass over them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) out of the thread's
// effective set, and gives them back when it goes. Without them already, it does nothing.
// Threads started meanwhile keep the reduced set.
class ScopedPermissionChecks {
public:
    ScopedPermissionChecks() {
        mHeader.version = _LINUX_CAPABILITY_VERSION_3;
        mHeader.pid = 0;
        if (syscall(SYS_capget, &mHeader, mSaved) != 0)
            return;
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, mSaved, sizeof reduced);
        reduced[0].effective &= ~(CAP_TO_MASK(CAP_DAC_OVERRIDE) | CAP_TO_MASK(CAP_DAC_READ_SEARCH));
        mbChanged = syscall(SYS_capset, &mHeader, reduced) == 0;
    }
    ~ScopedPermissionChecks() {
        if (mbChanged)
            syscall(SYS_capset, &mHeader, mSaved);
    }
    ScopedPermissionChecks(const ScopedPermissionChecks&) = delete;
    ScopedPermissionChecks& operator=(const ScopedPermissionChecks&) = delete;

private:
    __user_cap_header_struct mHeader{};
    __user_cap_data_struct mSaved[2]{};
    bool mbChanged = false;
};
