#pragma once

#include "core/String.h"

#include <cstdint>

class FileInterface;
class FileSys_Directory;

// The unzip library reads zip files through these: a file-function table whose streams are the
// engine's file objects, so a zip is found, opened and read through the file system like any
// other file.
//
// A stream the table opens belongs to the unzip handle that opened it and is closed by it
// (unzClose): its directory link is cleared at once, so the folder that opened it may go first.
//
// The library's positions are 64-bit and the engine's 32-bit: streams keep their own position
// and move the file in steps no larger than a signed 32-bit seek, so zips of 2 GiB and more
// read up to the last position a file object can report (kLastPosition).
namespace ZipFileFunctions {

// The last byte position a file object can address: 0xFFFFFFFF is its failed-seek answer.
constexpr uint32_t kLastPosition = 0xFFFFFFFE;

// Where the streams of one zip come from and how much of the file they see.
struct Source {
    // The folder that found the zip: the zip is opened there by the name's file-name part, never
    // looked up by path, which another archive or zip may claim. Null: the name is opened as
    // OpenFileForZip opens it. The folder must outlive every handle opened from this source.
    FileSys_Directory* mpFolder = nullptr;
    // Streams end here: the end of the zip's end record, so the library finds that record within
    // the reach of its own search whatever comment follows. A read that starts before the end
    // and runs past it is filled with zeros: the library refills its input 16 KB at a time, past
    // the data of an entry whose sizes it takes as unknown (Zip64), and never uses those bytes.
    uint32_t mEnd = kLastPosition;
};

// Opens the zip file of the source for reading, with no directory link; null when it cannot be.
FileInterface* OpenZipFile(const Source& source, const String& name);

// Fills the library's zlib_filefunc64_def (declared in the library's ioapi.h; passed untyped so
// that this header needs none of the library's) for use with unzOpen2_64. Its opaque value is
// the source, which must outlive every handle opened with the table.
void Fill(void* fileFunctionTable64, Source* source);

} // namespace ZipFileFunctions

// Opens a file of the engine's file system for the unzip library; mode text as for fopen, by
// its first character: 'r' reads, 'w' writes (create or truncate), 'a' appends; anything else,
// and a null mode, gives null. A null name is the empty name.
//
// Reading: a name with a folder part is opened in the mounted directory that holds that folder
// (FileSysBase::FindDirectory), and only there. A bare name is looked up through the whole tree.
FileInterface* OpenFileForZip(const char* name, const char* mode);
