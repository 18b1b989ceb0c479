#pragma once

#include <string>
#include <string_view>

// Keeps a second process from running the same game: an advisory lock (flock) on a file named
// after the executable and the game's data folder, since one binary serves many games. The lock
// belongs to the open file, so it goes with the process however the process ends, and a second
// lock object in the same process is refused like another process. The file stays behind;
// removing it could let two processes lock two different files of the same name.
class SingleInstanceLock {
public:
    enum Result {
        eAcquired,
        eHeldElsewhere, // another process (or lock object) runs the game
        eUnavailable,   // no folder or file for the lock: the caller runs without one
    };

    SingleInstanceLock() = default;
    ~SingleInstanceLock() { Release(); }
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // $XDG_RUNTIME_DIR, else the user's cache folder ($XDG_CACHE_HOME, ~/.cache), made when
    // missing; false when there is neither. Reads the environment: main thread.
    static bool GetDefaultFolder(std::string* folder);

    // "<executable>-<folder name>-<16 hex digits>.lock": the names made safe for a file name
    // (other bytes become '_', both cut short) and a hash of the data folder's canonical path
    // (symbolic links and ".." resolved; the path as given when it does not exist). The data
    // folder is absolute (PlatformCurrentDirectory::MakeAbsoluteFolder).
    static std::string LockFileName(std::string_view executableName, std::string_view dataFolder);

    // Takes the lock in folder without waiting. A held lock is released first.
    Result Acquire(const std::string& folder, std::string_view executableName, std::string_view dataFolder);
    // The same in the default folder.
    Result Acquire(std::string_view executableName, std::string_view dataFolder);
    void Release();
    bool IsHeld() const { return mFile >= 0; }
    const std::string& GetPath() const { return mPath; }

private:
    int mFile = -1;
    std::string mPath;
};
