#include "resources/FileZip.h"

#include "core/Console.h"
#include "resources/DirectoryZip.h"

#include <algorithm>

#include <minizip/unzip.h>

namespace {

// One library call moves at most this much, so its int answer cannot overflow.
constexpr uint32_t kMaxReadPerCall = 1u << 30;

} // namespace

FileZip::~FileZip() {
    Close();
}

bool FileZip::OpenCurrent(DirectoryZip* zip, uint32_t directoryOffset, uint32_t entryNumber, uint32_t size) {
    mpZip = zip;
    mSize = size;
    mPosition = 0;
    mFlags |= kFlagOpenForRead | kFlagInZip;
    if (zip == nullptr)
        return false;
    void* handle = nullptr;
    mSlot = zip->TakeSlot(this, &handle);
    if (mSlot < 0)
        return true;
    unz_file_pos position{};
    position.pos_in_zip_directory = directoryOffset;
    position.num_of_file = entryNumber;
    if (unzGoToFilePos(handle, &position) != UNZ_OK || unzOpenCurrentFile(handle) != UNZ_OK) {
        zip->ReleaseSlot(this, mSlot);
        mSlot = -1;
        mpZip = nullptr;
        return false;
    }
    mpHandle = handle;
    return true;
}

bool FileZip::Close() {
    if (mpZip != nullptr)
        mpZip->ReleaseSlot(this, mSlot);
    mpHandle = nullptr;
    mSlot = -1;
    mpZip = nullptr;
    return true;
}

void FileZip::Detach() {
    mpHandle = nullptr;
    mSlot = -1;
    mpZip = nullptr;
    SetDirectory(nullptr);
}

uint32_t FileZip::Read(void* buffer, uint32_t count) {
    if (mpHandle == nullptr || buffer == nullptr || mPosition >= mSize)
        return 0;
    uint32_t remaining = std::min(count, mSize - mPosition);
    uint32_t total = 0;
    while (remaining > 0) {
        const uint32_t want = std::min(remaining, kMaxReadPerCall);
        const int got = unzReadCurrentFile(mpHandle, static_cast<char*>(buffer) + total, want);
        if (got < 0) {
            if (!mbFailureLogged) {
                mbFailureLogged = true;
                ConsoleLog(0, "FileSystem", "FileZip::Read: \"%s\" is damaged at byte %u (unzip error %d)\n",
                           mName.c_str(), mPosition + total, got);
            }
            break;
        }
        // The library never delivers more than asked; a zero is the end of the entry's data.
        if (got == 0 || static_cast<uint32_t>(got) > want)
            break;
        total += static_cast<uint32_t>(got);
        remaining -= static_cast<uint32_t>(got);
    }
    mPosition += total;
    return total;
}
