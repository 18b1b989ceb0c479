#pragma once

#include "core/String.h"
#include "platform/CriticalSection.h"

#include <cstdint>

class FileSys_Directory;

// The one abstract file object every byte of the engine passes through: files on disk, in
// memory, in archives and in zips. Positions, sizes and counts are 32-bit.
//
// Ownership: a file returned by a directory's open belongs to the caller, who closes and
// deletes it through the file system (which hands it back to that directory). Deleting a file
// object does not close it; close first.
//
// Threads: a file object does not lock itself. Callers that share one between threads
// bracket their calls with Lock and Unlock (a lock the holder may take again).
class FileInterface {
public:
    // Flags word.
    static constexpr uint32_t kFlagMediaNormal = 0x1;
    static constexpr uint32_t kFlagMediaRemovable = 0x2; // failed system calls may be repeated
    static constexpr uint32_t kFlagMediaUserStorage = 0x4;
    static constexpr uint32_t kFlagMediaOther = 0x40;
    static constexpr uint32_t kFlagOpenForRead = 0x10;
    static constexpr uint32_t kFlagOpenForWrite = 0x20;
    static constexpr uint32_t kFlagInArchive = 0x100;
    static constexpr uint32_t kFlagInZip = 0x200;

    // Open modes.
    static constexpr int kModeWrite = 1;  // create the file or truncate it
    static constexpr int kModeRead = 2;   // an existing file
    static constexpr int kModeAppend = 4; // open or create, positioned at the end

    // Seek origins.
    static constexpr int kSeekBegin = 0;
    static constexpr int kSeekCurrent = 1;
    static constexpr int kSeekEnd = 2;

    // What a failed seek answers.
    static constexpr uint32_t kInvalidPosition = 0xFFFFFFFF;

    FileInterface() = default;
    FileInterface(const FileInterface&) = delete;
    FileInterface& operator=(const FileInterface&) = delete;

    // The virtual operations, in the order of their slots.

    // Forgets the directory and frees the name; closes nothing.
    virtual ~FileInterface();
    virtual bool Open(const String& name, int mode, uint32_t flags) = 0;
    virtual bool Close() = 0;
    // A new file object over the same data that reads independently, owned by the caller;
    // null when the file cannot give one.
    virtual FileInterface* GetDataPointer() { return nullptr; }
    // The new position; what happens to positions outside the file is each kind's own rule.
    virtual uint32_t Seek(int32_t offset, int origin) = 0;
    virtual uint32_t Tell() = 0;
    virtual uint32_t GetSize() = 0;
    // Whether reading the range next would be cheap (near where the device reads now).
    virtual bool IsRangeNearReadPosition(uint32_t /*offset*/, uint32_t /*length*/, uint32_t /*limit*/) { return false; }
    // The bytes moved; fewer than count at the end of the data or on failure.
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
    virtual bool ReservedQuery() { return false; }
    virtual String GetName() { return mName; }
    virtual void SetName(const String& name) { mName = name; }
    // Replaces the whole flags word.
    virtual void SetFlags(uint32_t flags) { mFlags = flags; }
    virtual bool IsRemovableMedia() { return (mFlags & kFlagMediaRemovable) != 0; }
    virtual bool IsUserStorage() { return (mFlags & kFlagMediaUserStorage) != 0; }
    virtual bool IsOtherMedia() { return (mFlags & kFlagMediaOther) != 0; }
    virtual bool IsInArchive() { return (mFlags & kFlagInArchive) != 0; }
    virtual bool IsInZip() { return (mFlags & kFlagInZip) != 0; }
    virtual bool IsOpenForRead() { return (mFlags & kFlagOpenForRead) != 0; }
    virtual bool IsOpenForWrite() { return (mFlags & kFlagOpenForWrite) != 0; }
    // False: the stream layer skips the string members that test it.
    virtual bool GetStreamHintA() { return true; }
    // False: the stream layer's member reading expects no size-prefixed block per member.
    virtual bool GetStreamHintB() { return true; }
    // The extra record of the data's container (an archive's symbol table), or null.
    virtual void* GetStreamData() { return nullptr; }
    virtual void Lock() { mLock.Enter(); }
    virtual void Unlock() { mLock.Leave(); }
    // Whether both files hold the same bytes. Both positions are kept. Files of different
    // sizes differ without a byte being read; a read that comes back short counts as a
    // difference.
    virtual bool CompareContents(FileInterface* other);
    // Writes this file's bytes, from its start, to the other file at the other's position and
    // answers the bytes the other took; this file's position is kept. Copies in pieces and
    // stops at the first short read or write, so the answer is below GetSize on failure.
    virtual uint32_t CopyTo(FileInterface* other);
    virtual bool ReservedCheck() { return true; }
    // Whether the system call that just failed is worth repeating.
    virtual bool ShouldRetryAfterError() = 0;

    // The directory that opened the file, or null. Not counted: the file neither keeps the
    // directory alive nor tells it anything.
    void SetDirectory(FileSys_Directory* directory) { mpDirectory = directory; }
    FileSys_Directory* GetDirectory() const { return mpDirectory; }

    uint32_t GetFlags() const { return mFlags; }

protected:
    uint32_t mFlags = 0;
    String mName;

private:
    CriticalSection mLock;
    FileSys_Directory* mpDirectory = nullptr;
};
