#pragma once

#include "files/FileInterface.h"

#include <cstdint>

// A window onto part of a larger file whose bytes sit in a caller's memory block: the block
// holds the bytes of positions base to base + size - 1. The caller owns the block and keeps
// it alive while the window points at it.
//
// Seeks are not clamped and may leave the window; a transfer then moves nothing. The window
// does not know the size of the file around it: GetSize answers 0, so a seek from the end
// lands at minus the offset.
class FileInterface_MemBuffer : public FileInterface {
public:
    // A negative size counts as 0; a window reaching past the largest position is cut there.
    void SetBuffer(void* buffer, int32_t size, int32_t base, bool writable);

    // The caller opens and closes the block, not the window: both answer false.
    bool Open(const String& /*name*/, int /*mode*/, uint32_t /*flags*/) override { return false; }
    bool Close() override { return false; }
    uint32_t Seek(int32_t offset, int origin) override;
    uint32_t Tell() override { return static_cast<uint32_t>(mPosition); }
    uint32_t GetSize() override { return 0; }
    // Up to the end of the window; nothing when the position lies outside it.
    uint32_t Read(void* buffer, uint32_t count) override;
    // As Read in the other direction; nothing on a window that is not writable.
    uint32_t Write(const void* buffer, uint32_t count) override;
    bool ShouldRetryAfterError() override { return false; }

private:
    // The bytes a transfer at the position may move, at most count.
    uint32_t BytesAvailable(uint32_t count) const;

    uint8_t* mpBuffer = nullptr;
    int32_t mBase = 0;
    int32_t mSize = 0;
    bool mbWritable = false;
    int32_t mPosition = 0;
};
