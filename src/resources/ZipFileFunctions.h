#pragma once

class FileInterface;

// The unzip library reads zip files through these: a file-function table whose streams are the
// engine's file objects, so a zip is found, opened and read through the file system like any
// other file.
//
// A stream the table opens belongs to the unzip handle that opened it and is closed by it
// (unzClose): its directory link is cleared at once, so the folder that opened it may go first.
namespace ZipFileFunctions {

// Fills the library's zlib_filefunc_def (declared in the library's ioapi.h; passed untyped so
// that this header needs none of the library's). Its opaque value is null.
void Fill(void* fileFunctionTable);

} // namespace ZipFileFunctions

// Opens a file of the engine's file system for the unzip library; mode text as for fopen, by
// its first character: 'r' reads, 'w' writes (create or truncate), 'a' appends; anything else,
// and a null mode, gives null. A null name is the empty name.
//
// Reading: a name with a folder part is opened in the mounted directory that holds that folder
// (FileSysBase::FindDirectory), and only there, so a zip is always read from its own folder
// even when a file of the same name lies earlier in the search order. A bare name is looked up
// through the whole tree.
FileInterface* OpenFileForZip(const char* name, const char* mode);
