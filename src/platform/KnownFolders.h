#pragma once

#include <string>

// The user's folders, as the old system's known-folder queries gave them. The freedesktop
// variables decide: a variable that is unset, empty or not an absolute path is ignored, as their
// rules say. Paths come without a trailing '/'. Each failure records its code (WindowsError).
// They read the environment, so call them from the main thread.
namespace KnownFolders {

// $HOME, else the home folder of the user's account.
bool GetHomeFolder(std::string* folder);
// $XDG_DOCUMENTS_DIR, else the home folder's "Documents". Without create the folder must exist
// (kErrorPathNotFound otherwise); with create it is made when missing, with its parents.
bool GetDocumentsFolder(bool create, std::string* folder);
// $XDG_DATA_HOME, else the home folder's ".local/share". Not checked on disk.
bool GetDataFolder(std::string* folder);
// $XDG_CONFIG_HOME, else the home folder's ".config". Not checked on disk.
bool GetConfigFolder(std::string* folder);
// $XDG_CACHE_HOME, else the home folder's ".cache". Not checked on disk.
bool GetCacheFolder(std::string* folder);
// $XDG_RUNTIME_DIR; false when it is not set. Not checked on disk.
bool GetRuntimeFolder(std::string* folder);

// Makes a folder and every missing parent, owner-only (0700) for the ones it makes. True when
// the path is a folder afterwards.
bool MakeFolders(const std::string& path);

} // namespace KnownFolders
