#pragma once

#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "motion/MotionHooks.h"
#include "propertyset/PropertySet.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A temporary game data folder (mounted by Mount) that the modules write their files into, and
// reading those files back.
class ModuleFilesTest : public testing::Test {
protected:
    ModuleFilesTest() {
        RegisterMotionTypes();
        GetMetaClassDescription<PropertySet>();
    }
    ~ModuleFilesTest() override {
        mpCache.reset();
        HandleObjectInfo::DeleteDeadRecords();
    }

    // The module file of that name as a set; null when it cannot be read.
    std::unique_ptr<PropertySet> ReadBack(const char* file) {
        auto set = std::make_unique<PropertySet>();
        MetaStream stream;
        const std::string path = mFolder.Path() + "/Properties/Modules/" + file;
        if (!stream.Open(String(path.c_str()), MetaStream::eModeRead))
            return nullptr;
        if (Meta::PerformSerialize(set.get(), GetMetaClassDescription<PropertySet>(), nullptr, stream) == eMetaOp_Fail)
            return nullptr;
        return set;
    }
    void Mount() {
        mpData = std::make_unique<DirectoryWin32>(String((mFolder.Path() + "/").c_str()), true);
        mFileSystem.SetDirectory(FileSysBase::kRootGameData, mpData.get());
        mFileSystem.AddDirectory(mpData.get(), true);
    }
    static int KeyCount(PropertySet& set) {
        Set<Symbol> keys;
        set.GetKeys(keys, false);
        return static_cast<int>(keys.size());
    }

    ConsoleRecorder mConsole;
    TestTempFolder mFolder;
    FileSysBase mFileSystem;
    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
    std::unique_ptr<DirectoryWin32> mpData;
};
