#pragma once

#include "containers/Set.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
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

// A temporary game data folder (mounted by Mount) that the engine writes its files into, and the
// property sets it wrote read back.
class DataFolderTest : public testing::Test {
protected:
    DataFolderTest() { GetMetaClassDescription<PropertySet>(); }
    ~DataFolderTest() override {
        mpCache.reset();
        HandleObjectInfo::DeleteDeadRecords();
    }

    // The set at path (below the data folder); null when it cannot be read.
    std::unique_ptr<PropertySet> ReadBack(const std::string& path) {
        auto set = std::make_unique<PropertySet>();
        MetaStream stream;
        if (!stream.Open(String((mFolder.Path() + "/" + path).c_str()), MetaStream::eModeRead))
            return nullptr;
        if (Meta::PerformSerialize(set.get(), GetMetaClassDescription<PropertySet>(), nullptr, stream) == eMetaOp_Fail)
            return nullptr;
        return set;
    }
    // The module file of that name, as the modules write it.
    std::unique_ptr<PropertySet> ReadModule(const std::string& file) { return ReadBack("Properties/Modules/" + file); }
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
