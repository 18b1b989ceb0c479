#include "platform/DirectoryEntry.h"

#include "platform/PlatformDisk.h"
#include "platform/PlatformPath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr int64_t kTicksPerSecond = 10000000;

bool IsSet(const statx_timestamp& time) {
    return time.tv_sec != 0 || time.tv_nsec != 0;
}

} // namespace

uint64_t FileTimeFromUnixTime(int64_t seconds, int64_t nanoseconds) {
    if (seconds < -kFileTimeEpochOffsetSeconds)
        return 0;
    const int64_t ticks = (seconds + kFileTimeEpochOffsetSeconds) * kTicksPerSecond + nanoseconds / 100;
    return ticks < 0 ? 0 : static_cast<uint64_t>(ticks);
}

bool QueryEntry(std::string_view path, DirectoryEntry* entry) {
    const std::string diskPath(path);
    struct statx info;
    if (statx(AT_FDCWD, diskPath.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        PlatformDisk::RecordError(errno, diskPath);
        return false;
    }
    entry->mName = PlatformPath::FileNamePart(diskPath);
    entry->mbDirectory = S_ISDIR(info.stx_mode);
    entry->mbHidden = !entry->mName.empty() && entry->mName.front() == '.';
    entry->mSize = entry->mbDirectory ? 0 : info.stx_size;
    entry->mLastWriteTime = FileTimeFromUnixTime(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
    // Some file systems answer a birth time of zero rather than none.
    entry->mbCreationIsBirthTime = (info.stx_mask & STATX_BTIME) != 0 && IsSet(info.stx_btime);
    const statx_timestamp& created = entry->mbCreationIsBirthTime ? info.stx_btime : info.stx_ctime;
    entry->mCreationTime = FileTimeFromUnixTime(created.tv_sec, created.tv_nsec);
    return true;
}
