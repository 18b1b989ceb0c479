#pragma once

#include "resources/FileSysBase.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/MemoryDirectory.h"

#include <map>
#include <string>
#include <utility>

// A memory folder mounted as the data folder, with an object cache, made once per fuzz process:
// each input becomes one more file of the folder and is loaded as the engine loads it.
struct MountedMemoryFolder {
    MemoryDirectory* mpDirectory = nullptr;
    ObjCacheMgr* mpCache = nullptr;
};

inline MountedMemoryFolder MountMemoryFolder(std::map<std::string, std::string> files) {
    auto* directory = new MemoryDirectory("/data/", std::move(files));
    auto* fileSystem = new FileSysBase();
    fileSystem->AddDirectory(directory, true);
    return {directory, new ObjCacheMgr()};
}
