#pragma once

#include "files/FileInterface.h"

#include <cstdint>

// A sink that only counts what is written to it: a writer runs once into it to learn how
// many bytes it would produce. Tell answers the count; it holds no bytes, so its size is 0
// and reads give nothing.
class DummyFile : public FileInterface {
public:
    bool Open(const String& /*name*/, int /*mode*/, uint32_t /*flags*/) override { return true; }
    bool Close() override { return true; }
    // Ignored; answers 0.
    uint32_t Seek(int32_t offset, int origin) override;
    uint32_t Tell() override { return mBytesWritten; }
    uint32_t GetSize() override { return 0; }
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Write(const void* buffer, uint32_t count) override;
    bool ShouldRetryAfterError() override { return false; }

private:
    uint32_t mBytesWritten = 0;
};
