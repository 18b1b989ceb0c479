#pragma once

#include "resources/FileSysBase.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/MemoryDirectory.h"

#include <gtest/gtest.h>

#include <memory>

// An object cache over a file system with one directory in memory, "/data/", with the console
// recorded, for the suites of cached resource types. Records that earlier tests left without a
// cache are freed first, so counts start clean.
class ObjectCacheTest : public testing::Test {
protected:
    ObjectCacheTest() {
        mFileSystem.AddDirectory(&mData, true);
        HandleObjectInfo::DeleteDeadRecords();
        mConsole.Clear();
    }
    ~ObjectCacheTest() override { mpCache.reset(); }

    ConsoleRecorder mConsole;
    FileSysBase mFileSystem;
    MemoryDirectory mData{"/data/"};
    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    ObjCacheMgr& mCache = *mpCache;
};
