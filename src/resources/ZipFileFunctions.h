#pragma once

#include "core/String.h"

#include <cstdint>

class FileInterface;
class FileSys_Directory;

// How zip directories reach their zip file: through the engine's file objects, so a zip is
// found, opened and read through the file system like any other file.
//
// A stream opened here has its directory link cleared at once: it belongs to the zip directory
// that opened it and is closed by it (FileSysBase::CloseFileGlobal), so the folder that opened
// it may go first.
//
// The zip's positions are 64-bit and the engine's 32-bit: ReadAt moves the file in steps no
// larger than a signed 32-bit seek, so zips of 2 GiB and more read up to the last position a
// file object can report (kLastPosition).
namespace ZipFileFunctions {

// The last byte position a file object can address: 0xFFFFFFFF is its failed-seek answer.
constexpr uint32_t kLastPosition = 0xFFFFFFFE;

// Where the streams of one zip come from.
struct Source {
    // The folder that found the zip: the zip is opened there by the name's file-name part, never
    // looked up by path, which another archive or zip may claim. Null: the name is opened as
    // OpenFileForZip opens it. The folder must outlive every stream opened from this source.
    FileSys_Directory* mpFolder = nullptr;
};

// Opens the zip file of the source for reading, with no directory link; null when it cannot be.
FileInterface* OpenZipFile(const Source& source, const String& name);

// Reads count bytes at the position: the number read, short when the file ends or a seek or
// read fails.
uint32_t ReadAt(FileInterface& file, uint32_t position, void* buffer, uint32_t count);

} // namespace ZipFileFunctions

// Opens a file of the engine's file system for a zip directory; mode text as for fopen, by its
// first character: 'r' reads, 'w' writes (create or truncate), 'a' appends; anything else, and
// a null mode, gives null. A null name is the empty name.
//
// Reading: a name with a folder part is opened in the mounted directory that holds that folder
// (FileSysBase::FindDirectory), and only there. A bare name is looked up through the whole tree.
FileInterface* OpenFileForZip(const char* name, const char* mode);
