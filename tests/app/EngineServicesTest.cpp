// The engine's small services: the flags word, names, scratch memory, storage access and the
// sub-project index.
#include "AppEngineFixture.h"
#include "core/memory/ThreadMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class EngineServicesTest : public AppEngineFixture {
protected:
    void TearDown() override {
        GameEngine::ResetServices();
        AppEngineFixture::TearDown();
    }
};

TEST_F(EngineServicesTest, TheResetCodeIsReplacedOrAddedToAndTheUserBitsAreEightBits) {
    GameEngine::SetFlagsWord(GameEngine::kInitialFlags);
    GameEngine::SetResetCode(GameEngine::kResetReasonReset, true);
    EXPECT_EQ(GameEngine::GetResetCode(), 0x20u);
    GameEngine::SetResetCode(0x40, false);
    EXPECT_EQ(GameEngine::GetResetCode(), 0x60u);
    GameEngine::SetResetCode(0x10, true);
    EXPECT_EQ(GameEngine::GetResetCode(), 0x10u);

    for (int32_t bit = 0; bit < 8; ++bit) {
        SCOPED_TRACE(bit);
        GameEngine::SetResetUserBit(bit, true);
        EXPECT_TRUE(GameEngine::GetResetUserBit(bit));
        EXPECT_EQ(GameEngine::GetResetCode() & (1u << (8 + bit)), 1u << (8 + bit));
        GameEngine::SetResetUserBit(bit, false);
        EXPECT_FALSE(GameEngine::GetResetUserBit(bit));
    }
    for (int32_t bit : {8, -1, 31}) {
        SCOPED_TRACE(bit);
        GameEngine::SetResetUserBit(bit, true);
        EXPECT_FALSE(GameEngine::GetResetUserBit(bit));
        EXPECT_EQ(GameEngine::GetResetCode(), 0x10u);
    }
    GameEngine::SetResetUserBit(3, true);
    GameEngine::ClearResetUserBits();
    EXPECT_EQ(GameEngine::GetResetCode(), 0x10u);
}

TEST_F(EngineServicesTest, TheFriendlyNameFallsBackToTheGameNameAndNamesAreCutToTheirBuffers) {
    GameEngine::SetGameName("Lighthouse");
    EXPECT_STREQ(GameEngine::GetFriendlyName(), "Lighthouse");
    EXPECT_STREQ(GameEngine::GetSaveDataGameName(), "Lighthouse");
    GameEngine::SetFriendlyName("The Lighthouse Keeper");
    EXPECT_STREQ(GameEngine::GetFriendlyName(), "The Lighthouse Keeper");
    EXPECT_STREQ(GameEngine::GetSaveDataGameName(), "The Lighthouse Keeper");
    GameEngine::SetSaveDataGameName("Keeper");
    EXPECT_STREQ(GameEngine::GetSaveDataGameName(), "Keeper");
    EXPECT_STREQ(GameEngine::GetSaveDataComment(), "by Quillfen");
    EXPECT_STREQ(GameEngine::GetProjectName(), "");

    const std::string longName(1000, 'n');
    GameEngine::SetGameName(longName.c_str());
    EXPECT_EQ(std::string(GameEngine::GetGameName()), longName.substr(0, GameEngine::kGameNameSize - 1));
    GameEngine::SetSaveDataComment(longName.c_str());
    EXPECT_EQ(std::string(GameEngine::GetSaveDataComment()), longName.substr(0, GameEngine::kSaveDataCommentSize - 1));
    GameEngine::SetFriendlyName(nullptr);
    EXPECT_EQ(std::string(GameEngine::GetFriendlyName()), longName.substr(0, GameEngine::kGameNameSize - 1));
}

TEST_F(EngineServicesTest, StartUpEmptiesTheGameNames) {
    Write("_boot.lua", "print(1)\n");
    GameEngine::SetGameName("Old");
    GameEngine::SetFriendlyName("Old friend");
    Start();
    EXPECT_STREQ(GameEngine::GetGameName(), "");
    EXPECT_STREQ(GameEngine::GetFriendlyName(), "");
}

TEST_F(EngineServicesTest, ScratchAllocationsPastTheirBufferAnswerNullAndLeaveTheMark) {
    const uint32_t tempMark = GameEngine::GetTempBufferMark();
    const uint32_t scratchMark = GameEngine::GetScratchMark();

    GameEngine::SetTempBufferMark(0);
    ASSERT_NE(GameEngine::AllocTempBuffer(1), nullptr);
    EXPECT_EQ(GameEngine::GetTempBufferMark(), 4u);
    // Ending exactly at the end fits; one byte more does not.
    EXPECT_EQ(GameEngine::AllocTempBuffer(ThreadMemory::kTempBufferSize - 4 + 1), nullptr);
    EXPECT_EQ(GameEngine::GetTempBufferMark(), 4u);
    EXPECT_NE(GameEngine::AllocTempBuffer(ThreadMemory::kTempBufferSize - 4), nullptr);
    EXPECT_EQ(GameEngine::GetTempBufferFree(), 0u);
    GameEngine::SetTempBufferMark(0);
    GameEngine::LockTempBuffer();
    EXPECT_EQ(GameEngine::AllocTempBuffer(4), nullptr);
    GameEngine::UnlockTempBuffer();
    EXPECT_EQ(GameEngine::GetTempBufferMark(), 0u);

    GameEngine::SetScratchMark(0);
    ASSERT_NE(GameEngine::AllocScratch(3), nullptr);
    EXPECT_EQ(GameEngine::GetScratchMark(), 3u);
    EXPECT_EQ(GameEngine::AllocScratch(ThreadMemory::kScratchBufferSize - 3 + 1), nullptr);
    EXPECT_EQ(GameEngine::GetScratchMark(), 3u);
    EXPECT_NE(GameEngine::AllocScratch(ThreadMemory::kScratchBufferSize - 3), nullptr);
    EXPECT_EQ(GameEngine::AllocScratch(1), nullptr);
    EXPECT_EQ(GameEngine::GetScratchMark(), ThreadMemory::kScratchBufferSize);

    GameEngine::SetTempBufferMark(tempMark);
    GameEngine::SetScratchMark(scratchMark);
}

TEST_F(EngineServicesTest, StorageAccessNests) {
    EXPECT_EQ(GameEngine::GetStorageAccessCount(), 0);
    GameEngine::EnterStorageAccess(true);
    GameEngine::EnterStorageAccess(true);
    GameEngine::EnterStorageAccess(false);
    EXPECT_EQ(GameEngine::GetStorageAccessCount(), 1);
    GameEngine::EnterStorageAccess(false);
    EXPECT_EQ(GameEngine::GetStorageAccessCount(), 0);
}

TEST_F(EngineServicesTest, TheSubProjectIndexIsTheFoldersPlaceAndStaysInItsFourBits) {
    Write("_boot.lua", "print(1)\n");
    // More folders than four bits count.
    for (int i = 0; i < 20; ++i)
        std::filesystem::create_directories(DataPath() + "/part" + std::to_string(i));
    Start();
    FileSys_Directory* project = FileSysBase::Get()->GetDirectory(1);
    ASSERT_NE(project, nullptr);
    // The places as the project folder lists them.
    std::vector<std::string> listed;
    for (String found = project->FindFirstDirectory("*"); !found.empty(); found = project->FindNextDirectory("*"))
        listed.push_back(std::string(found));
    project->EndFind();
    ASSERT_GE(listed.size(), 20u);

    GameEngine::SetFlagsWord(0xFF70);
    for (int i = 0; i < 20; ++i) {
        const std::string name = "PART" + std::to_string(i);
        SCOPED_TRACE(name);
        const auto place = std::find_if(listed.begin(), listed.end(), [&](const std::string& path) {
            return path.size() > 1 &&
                   String(path.substr(0, path.size() - 1)).EqualsNoCase(project->GetPath() + name.c_str());
        });
        ASSERT_NE(place, listed.end());
        const uint32_t index = static_cast<uint32_t>(place - listed.begin()) + 1;
        GameEngine::SetSubProject(String(name));
        EXPECT_EQ(GameEngine::GetResetCode() & 0xFu, index & 0xFu);
        EXPECT_EQ(GameEngine::GetResetCode() & ~0xFu, 0xFF70u);
    }
    // No such folder: unchanged.
    const uint32_t before = GameEngine::GetResetCode();
    GameEngine::SetSubProject(String("missing"));
    EXPECT_EQ(GameEngine::GetResetCode(), before);
}

} // namespace
