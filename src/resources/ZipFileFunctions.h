#pragma once

#include "core/String.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class FileInterface;
class FileSys_Directory;

// The unzip library (minizip) reads zip files through these: a file-function table whose
// streams are the engine's file objects, so a zip is found, opened and read through the file
// system like any other file.
//
// The library is shown the zip as the zip directory read it (Source): the file's bytes up to the
// end of its central directory, then one plain end record that states that directory, and
// nothing after. The zip layer reads the end records itself (Zip64 records, stubs the offsets
// leave out, counts kept modulo 65,536, split zips), so the library only walks the directory
// and reads entries, and its own end-record search finds that record at once.
//
// The library's positions are 64-bit and the engine's 32-bit: streams keep their own position
// and move the file in steps no larger than a signed 32-bit seek, so zips of 2 GiB and more
// read up to the last position a file object can report (kLastPosition).
namespace ZipFileFunctions {

// The last byte position a file object can address: 0xFFFFFFFF is its failed-seek answer.
constexpr uint32_t kLastPosition = 0xFFFFFFFE;
constexpr uint32_t kEndRecordSize = 22;

// What the library is shown of one zip; shared by every stream on it, and must outlive them.
struct Source {
    // The folder that found the zip: the zip is opened there by the name's file-name part, never
    // looked up by path, which another archive or zip may claim. Null: the name is opened as
    // OpenFileForZip opens it.
    FileSys_Directory* mpFolder = nullptr;
    // The file's bytes before here (the end of the central directory), then mEndRecord.
    uint32_t mDirectoryEnd = 0;
    uint8_t mEndRecord[kEndRecordSize] = {};
};

// Makes the source show a central directory of directorySize bytes ending at directoryEnd in the
// file, whose records state offsets as if it began at directoryOffset: the library then takes
// the bytes before directoryEnd - directorySize - directoryOffset as a stub before the zip. The
// end record counts 0xFFFF entries, which the library takes as "walk until the records end".
void ShowDirectory(Source* source, uint32_t directoryOffset, uint32_t directorySize, uint32_t directoryEnd);

// One stream of the library on a zip file: the opaque value of the file-function table of one
// unzip handle, which opens the file through it and closes it (unzClose). Reads of the file
// go through a small block, so the library's many small reads of one record cost one read of
// the file; bytes pinned in memory are served from there.
//
// One thread at a time: a stream belongs to one handle, which one file reads through.
class Stream {
public:
    // The file, when given, is the one the library's open takes (the stream owns it from here);
    // else the open opens the source's zip by the name the library passes.
    explicit Stream(const Source* source, FileInterface* file = nullptr);
    // Closes the file when the library did not.
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // An unzip handle on the source's zip read through this stream (unzOpen2_64); null when the
    // library cannot open it. The handle is the library's unzFile.
    void* OpenHandle(const String& zipName);

    // Serves reads of these file bytes from memory until Unpin. The bytes must outlive that.
    void Pin(uint32_t position, std::span<const uint8_t> bytes);
    void Unpin();

    // The library's next seek to a position from the start is taken to be the local header of the
    // entry being opened and lands at this file position; every later position moves with it
    // until ClearPlacement. For headers the library cannot place itself.
    void PlaceNextSeek(uint32_t filePosition);
    void ClearPlacement();

    // Reads count bytes of the zip file at a file position, past the library's view and its
    // placement: the number read.
    uint32_t ReadFileAt(uint32_t position, void* buffer, uint32_t count);

    // The file-function table's operations, in the library's own terms.
    bool Open(const String& name);
    uint32_t Read(void* buffer, uint32_t count);
    uint64_t Tell() const { return mPosition; }
    bool Seek(uint64_t offset, int origin);
    bool Close();

private:
    struct Pinned {
        uint32_t mPosition = 0;
        std::span<const uint8_t> mBytes;
    };

    uint32_t ReadSlowly(uint8_t* out, uint32_t count);
    // Reads count bytes at a position before the source's directory end; the number read. The
    // pinned bytes or block that served it become the window.
    uint32_t ReadFile(uint32_t position, uint8_t* out, uint32_t count);
    uint64_t ViewEnd() const;

    const Source* mpSource = nullptr;
    FileInterface* mpFile = nullptr;
    // The library's position, and what it adds to reach the file's (PlaceNextSeek).
    uint64_t mPosition = 0;
    int64_t mShift = 0;
    bool mbPlaceNextSeek = false;
    uint32_t mPlaceAt = 0;
    std::vector<Pinned> mPinned;
    std::unique_ptr<uint8_t[]> mpBlock;
    uint32_t mBlockStart = 0;
    uint32_t mBlockLength = 0;
    // The file bytes the last read came from, where the library's next small read most likely
    // lies: it reads a record a field at a time.
    const uint8_t* mpWindow = nullptr;
    uint64_t mWindowStart = 0;
    uint64_t mWindowLength = 0;
};

// Opens the zip file of the source for reading, with no directory link; null when it cannot be.
// The stream that takes it closes it itself (FileSysBase::CloseFileGlobal), so the folder that
// opened it may go first.
FileInterface* OpenZipFile(const Source& source, const String& name);

// Reads count bytes at the position: the number read, short when the file ends or a seek or
// read fails.
uint32_t ReadAt(FileInterface& file, uint32_t position, void* buffer, uint32_t count);

} // namespace ZipFileFunctions

// Opens a file of the engine's file system for the unzip library; mode text as for fopen, by
// its first character: 'r' reads, 'w' writes (create or truncate), 'a' appends; anything else,
// and a null mode, gives null. A null name is the empty name.
//
// Reading: a name with a folder part is opened in the mounted directory that holds that folder
// (FileSysBase::FindDirectory), and only there. A bare name is looked up through the whole tree.
FileInterface* OpenFileForZip(const char* name, const char* mode);
