#include "files/DummyFile.h"

uint32_t DummyFile::Seek(int32_t /*offset*/, int /*origin*/) {
    return 0;
}

uint32_t DummyFile::Read(void* /*buffer*/, uint32_t /*count*/) {
    return 0;
}

uint32_t DummyFile::Write(const void* /*buffer*/, uint32_t count) {
    mBytesWritten += count;
    return count;
}
