#pragma once

#include <cstdint>
#include <string_view>

// What makes a folder the same folder whatever path reaches it (links followed): a walk that
// mounts a folder tree uses it to notice a link that leads back into a folder it is already
// inside, which would otherwise make the walk endless.
struct FolderIdentity {
    uint64_t mDevice = 0;
    uint64_t mInode = 0;

    bool operator==(const FolderIdentity&) const = default;
};

// False with the recorded code (WindowsError::GetLast) when the path cannot be examined, and
// with kErrorPathNotFound when it is not a folder; the identity is then unchanged.
bool GetFolderIdentity(std::string_view path, FolderIdentity* identity);
