#pragma once

#include "files/FileInterface.h"
#include "resources/DirectoryZip.h"

#include <cstdint>

// One entry of a zip directory opened for reading: the entry's bytes from its start, in order,
// copied or inflated by the unzip library through one pooled handle of its zip (DirectoryZip).
//
// Only sequential reading is possible: Seek answers the position and does not move. Reads
// never deliver more than the entry's uncompressed size; a read the library cannot complete
// (damaged data, data that ends early, a file without a handle) delivers what it had before
// the failure, often 0. The read that reaches the end of the entry checks the CRC-32 of every
// byte delivered: on a mismatch it delivers nothing. After a failure every read delivers
// nothing; the first failure is logged on "FileSystem".
//
// Made by DirectoryZip::OpenFile and given back through FileSysBase::CloseFile. A file whose
// zip directory is destroyed first reads nothing afterwards.
class FileZip : public FileInterface {
public:
    FileZip() = default;
    // Close first.
    ~FileZip() override;

    // Entries are opened only through their zip directory.
    bool Open(const String& /*name*/, int /*mode*/, uint32_t /*flags*/) override { return false; }
    // Gives the handle back to the pool. True.
    bool Close() override;
    // Answers the position without moving.
    uint32_t Seek(int32_t /*offset*/, int /*origin*/) override { return mPosition; }
    uint32_t Tell() override { return mPosition; }
    // The entry's uncompressed size, known before anything is read.
    uint32_t GetSize() override { return mSize; }
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Write(const void* /*buffer*/, uint32_t /*count*/) override { return 0; }
    bool ShouldRetryAfterError() override { return false; }

    // Positions the new file at the start of its entry: takes a handle of the zip's pool, goes
    // to the entry's central-directory record and opens its data (the library reads the local
    // header, whose signature, method, name length and, unless a data descriptor follows,
    // CRC-32 and sizes must agree with the record; where the library cannot find that header,
    // its stream is placed on it). The file is marked open for reading and inside a zip. False,
    // with no handle kept, when the library cannot open the entry, why then saying what is wrong
    // (the local header missing or disagreeing with the record, and on which field); true
    // without a handle when the pool is busy.
    bool OpenCurrent(DirectoryZip* zip, const DirectoryZip::zipFileInfo& entry, String* why = nullptr);

    bool HasHandle() const { return mpHandle != nullptr; }

private:
    friend class DirectoryZip;

    // From the zip directory being destroyed: the handle is gone with it.
    void Detach();
    // Logs the first failure only, with the entry's and the zip's names.
    void LogFailure(const char* format, ...) __attribute__((format(printf, 2, 3)));

    uint32_t mSize = 0;
    uint32_t mExpectedCrc = 0;
    // Of the bytes delivered so far.
    uint32_t mCrc = 0;
    // For messages: the zip may be gone when a read fails.
    String mZipName;
    bool mbFailed = false;
    // The library's unzFile.
    void* mpHandle = nullptr;
    uint32_t mPosition = 0;
    DirectoryZip* mpZip = nullptr;
    int mSlot = -1;
    bool mbFailureLogged = false;
};
