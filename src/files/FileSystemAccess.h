#pragma once

#include "core/String.h"

class FileInterface;

// What code below the file system (the meta stream) asks of it: opening files by name through
// the mounted directories, the calling thread's current directory, the root directories, and
// the mounted directory of a path. The file system implements it and installs itself with
// SetFileSystemAccess; nothing here owns it.
//
// Paths: '/' and '\' separate alike. Root directories are numbered: 0 user, 1 project, 2 game
// data, 3 tool. Main thread only.
class FileSystemAccess {
public:
    static constexpr int kRootUser = 0;
    static constexpr int kRootProject = 1;
    static constexpr int kRootGameData = 2;
    static constexpr int kRootTool = 3;

    // One mounted directory (a folder, an archive, a zip file).
    class Directory {
    public:
        virtual ~Directory() = default;

        // A disabled directory is mounted but must not be written to.
        virtual bool IsDisabled() = 0;
        // A file of this directory, by bare name, in one of FileInterface's modes; null when it
        // cannot be opened. The caller closes it with FileSystemAccess::CloseFile.
        virtual FileInterface* OpenFile(const String& name, int mode) = 0;
        // Puts the file named source in place of the file named target (both bare names in this
        // directory) in one step, so a reader finds the old file or the new one, never a part
        // of either. False when it cannot: the target is then as it was.
        virtual bool ReplaceFile(const String& source, const String& target) = 0;
        // False when there is no such file or it cannot be removed.
        virtual bool DeleteFile(const String& name) = 0;
    };

    virtual ~FileSystemAccess() = default;

    // The file found first, in mount order, under the bare name; null when no directory holds
    // it. The meta stream reader passes FileInterface::kModeRead and flags 1.
    virtual FileInterface* OpenFile(const String& name, int mode, int flags) = 0;
    // Closes and releases a file from either OpenFile; answers the close result.
    virtual bool CloseFile(FileInterface* file) = 0;

    // The calling thread's current directory, with its trailing separator; empty when none.
    virtual String GetCurrentDirectoryPath() = 0;
    // False when no mounted directory has the path, or it is not valid; the current directory
    // is then unchanged.
    virtual bool SetCurrentDirectoryByPath(const String& path) = 0;
    // False when that root is not set or not valid.
    virtual bool SetCurrentDirectoryByIndex(int root) = 0;
    virtual bool SetCurrentDirectory(Directory* directory) = 0;
    // The root's path, or empty when it is not set.
    virtual String GetDirectoryPath(int root) = 0;
    // The first mounted directory with that path, or null. Borrowed: it stays valid until it
    // is unmounted.
    virtual Directory* FindDirectory(const String& path) = 0;
};

// The process's file system, or null when none is installed.
FileSystemAccess* GetFileSystemAccess();
void SetFileSystemAccess(FileSystemAccess* fileSystem);
