#pragma once

#include "ScriptFunctionFixture.h"

#include "core/ConsoleChannels.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "services/SaveGame.h"
#include "testsupport/TestTempFolder.h"

#include <filesystem>
#include <memory>
#include <string>

// A game on disk as the engine mounts one: the user folder "user" (searched first) and the game
// data folder "data", both roots; the script functions' state is rebuilt over them.
class ScriptStorageFixture : public ScriptFunctionFixture {
protected:
    using Values = std::vector<std::string>;

    ScriptStorageFixture() {
        GetMetaClassDescription<SaveGame>();
        std::filesystem::create_directories(mFolder / "user");
        std::filesystem::create_directories(mFolder / "data");
        mpUser = std::make_unique<DirectoryWin32>(String(mFolder / "user/"), true);
        mpData = std::make_unique<DirectoryWin32>(String(mFolder / "data/"), true);
        FileSysBase* files = FileSysBase::Get();
        files->SetDirectory(FileSysBase::kRootUser, mpUser.get());
        files->SetDirectory(FileSysBase::kRootGameData, mpData.get());
        files->AddDirectory(mpData.get(), true);
        files->AddDirectory(mpUser.get(), true);
        SaveGame::SetPendingLoad(String());
        ScriptManager::Shutdown();
        Init();
        mpConsole->Clear();
    }
    ~ScriptStorageFixture() override {
        ScriptManager::Shutdown();
        SaveGame::SetPendingLoad(String());
        mpApplication->mpObjCache->ClearPersistentFlags();
        mpApplication->mpObjCache->FlushCache();
        FileSysBase* files = FileSysBase::Get();
        files->RemoveDirectoryA(mpUser.get());
        files->RemoveDirectoryA(mpData.get());
        files->ClearRoots();
    }

    // As ExpectCases, with the cache's and the stream's detail lines (ConsoleLevel::kDetail and
    // above) left out: the cases state what a script is told.
    void ExpectCalls(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.mSnippet);
            mpConsole->Clear();
            EXPECT_EQ(Returns(c.mSnippet), c.mReturns);
            std::vector<ConsoleLine> lines;
            for (const ConsoleLine& line : mpConsole->Lines()) {
                if (line.level < ConsoleLevel::kDetail)
                    lines.push_back(line);
            }
            EXPECT_EQ(lines, c.mLines);
        }
    }

    // The disk path of a name below the temporary folder.
    std::string Disk(const std::string& name) const { return mFolder.Path() + "/" + name; }
    bool Exists(const std::string& name) const { return std::filesystem::exists(mFolder / name); }
    // The user or data folder's path as the file system writes it.
    std::string UserPath() const { return mpUser->GetPath().c_str(); }
    std::string DataPath() const { return mpData->GetPath().c_str(); }

    TestTempFolder mFolder;
    std::unique_ptr<DirectoryWin32> mpUser;
    std::unique_ptr<DirectoryWin32> mpData;
};
