#pragma once

#include "files/FileInterface.h"
#include "platform/PlatformFile.h"

#include <cstdint>
#include <string>
#include <string_view>

// A file on disk. The name it is opened with is the full path; '\' and '/' both separate.
//
// On removable media (kFlagMediaRemovable) an open, read or seek that fails with a
// device-not-ready code is repeated a few times before it gives up; elsewhere failures are
// answered at once. Writes are never repeated: a short write shows only in the count.
class FileWin32 : public FileInterface {
public:
    // Attempts of one call on removable media, the first included.
    static constexpr int kMaxAttempts = 4;

    FileWin32() = default;
    // Closes a handle still open (without a message).
    ~FileWin32() override;

    // Modes 1, 2 and 4 (see FileInterface); any other fails. An open file is closed first.
    // A failure writes three console lines (the call, the system error, and the path on the
    // "FileSystem" channel) and leaves the object closed and usable. What is not a regular
    // file, a file of 4 GB or more, a process out of descriptors, a file with other names
    // opened for writing and a link out of the bound get one line each on "FileSystem" that
    // says so instead. WindowsError::GetLast holds the failure's code.
    bool Open(const String& name, int mode, uint32_t flags) override;
    // Open for a full path inside the bound folder, opened from the bound's descriptor
    // (PlatformFile::OpenBeneath): a name that leads out of the bound, through a link there or
    // one swapped in meanwhile, opens nothing. How folders open the files they write.
    bool OpenBeneath(std::string_view bound, const String& name, int mode, uint32_t flags);
    // False when not open; the handle is released whatever the system answers.
    bool Close() override;
    // Origin 0 is from the start (also for unknown origins), 1 from the position, 2 from the
    // end (size plus offset). 0 when closed; kInvalidPosition on failure, with the position
    // unchanged. A seek from the start to the current position makes no system call.
    uint32_t Seek(int32_t offset, int origin) override;
    // 0 when closed.
    uint32_t Tell() override;
    // The size; kInvalidSize of the platform when closed, or when the file has grown to 4 GB or
    // more since it was opened (a larger one does not open).
    uint32_t GetSize() override;
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Write(const void* buffer, uint32_t count) override;
    bool ShouldRetryAfterError() override;
    // Pushes what was written to the device; false when closed or when the device refuses.
    bool Flush();

    bool IsOpen() const { return mHandle != PlatformFile::kNoHandle; }

    // What a failed open's code means when it is one of the refusals that get their own line
    // (not a regular file, 4 GB or more, no descriptor left, other names, a link out of the
    // folder); empty for any other code.
    static std::string GetRefusalReason(uint32_t error);

private:
    // By path when the bound is empty.
    bool OpenIn(std::string_view bound, const String& name, int mode, uint32_t flags);

    PlatformFile::Handle mHandle = PlatformFile::kNoHandle;
    uint32_t mPosition = 0;
};
