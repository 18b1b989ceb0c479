// Save files in a user folder on disk: what a save stores, its image, incremental names, refused
// names, interrupted writes, and the deferred load with the agents put back afterwards.
#include "services/SaveGame.h"

#include "../scene/AgentTestSupport.h"
#include "app/GameEngine.h"
#include "core/ByteOrder.h"
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformFileFaults.h"
#include "platform/WindowsError.h"
#include "render/Z4Texture.h"
#include "rendercounters/RenderCounters.h"
#include "resources/DirectoryWin32.h"
#include "script/ScriptManager.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

class SaveGameFileTest : public AgentTest {
protected:
    SaveGameFileTest() {
        GetMetaClassDescription<SaveGame>();
        GetMetaClassDescription<Z4Texture>();
        mpUser = std::make_unique<DirectoryWin32>(String((mFolder.Path() + "/").c_str()), true);
        mFileSystem.SetDirectory(FileSysBase::kRootUser, mpUser.get());
        mFileSystem.AddDirectory(mpUser.get(), true);
        SaveGame::Shutdown();
        ScriptManager::SetBootScript(String(), false);
        ScriptManager::SetCurrentScriptName(String("chapter1.lua"));
        mConsole.Clear();
    }
    ~SaveGameFileTest() override {
        PlatformFile::ClearInjectedFailures();
        SaveGame::GetLoadedRecord() = SaveGame();
        SaveGame::SetPendingLoad(String());
        ScriptManager::SetBootScript(String(), false);
        DeleteAllAgents();
        mFileSystem.SetDirectory(FileSysBase::kRootUser, nullptr);
        mFileSystem.RemoveDirectoryA(mpUser.get());
        mpUser.reset();
    }

    // A run-time set holding one int key.
    Handle<PropertySet> RuntimeSet(const char* name, const char* key, int value) {
        Handle<PropertySet> set = FindOrCreatePropertySet(String(name));
        set.GetObject()->SetKeyValue(Symbol(key), value, true);
        return set;
    }

    // The record stored at the start of a save file.
    bool ReadRecord(const char* file, SaveGame& record) {
        MetaStream stream;
        if (!stream.Open(String(file), MetaStream::eModeRead))
            return false;
        return Meta::PerformSerialize(&record, GetMetaClassDescription<SaveGame>(), nullptr, stream) != eMetaOp_Fail &&
               !stream.HasFailed();
    }

    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Caches the image texture with a 2 x 2 picture.
    Z4Texture* CacheImage() {
        Handle<Z4Texture> handle = mCache.AddCachedObject<Z4Texture>(
            String(SaveGame::kImageTextureName), static_cast<Z4Texture*>(GetMetaClassDescription<Z4Texture>()->New()));
        const std::uint32_t pixels[4] = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};
        EXPECT_TRUE(handle.GetObject()->SetPixels(2, 2, pixels, false));
        handle.GetObjectInfo()->SetPersistent(true);
        return handle.GetObject();
    }

    bool HasLine(const char* text) const {
        for (const ConsoleLine& line : mConsole.Lines()) {
            if (line.text.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    TestTempFolder mFolder;
    std::unique_ptr<DirectoryWin32> mpUser;
};

// Saves with the process's file size limit at limit bytes: the write that would pass it ends the
// process with SIGXFSZ, as a kill would, wherever the save then is.
[[noreturn]] void SaveUnderFileSizeLimit(std::size_t limit) {
    rlimit fileSize{};
    fileSize.rlim_cur = static_cast<rlim_t>(limit);
    fileSize.rlim_max = static_cast<rlim_t>(limit);
    setrlimit(RLIMIT_FSIZE, &fileSize);
    SaveGame::Save(String("Safe"), true);
    std::_Exit(0);
}

std::uint32_t Le32At(const std::string& bytes, std::size_t at) {
    return LoadLE32(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
}

} // namespace

// Writing ---------------------------------------------------------------------------------------

TEST_F(SaveGameFileTest, ASaveStoresTheScriptAgentsAndSetsThenTheFillerWithoutTrailer) {
    Ptr<Agent> loose = Agent::CreateAgent(String("Loose"), nullptr);
    loose->GetNode()->mLocalPosition = Vector3(1.0f, 2.0f, 3.0f);
    RuntimeSet("door.prop", "open", 1);

    ASSERT_TRUE(SaveGame::Save(String("Slot"), true)) << mConsole.Echo();
    EXPECT_TRUE(HasLine("Created \"Slot.save\"."));
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"Slot.save"}));

    SaveGame record;
    ASSERT_TRUE(ReadRecord("Slot.save", record));
    EXPECT_EQ(record.mLuaDoFile, "chapter1.lua");
    ASSERT_EQ(record.mAgentInfo.GetSize(), 1);
    EXPECT_EQ(record.mAgentInfo[0].mAgentName, "Loose");
    EXPECT_EQ(record.mAgentInfo[0].mPosition, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(record.mAgentInfo[0].mbAttached);
    EXPECT_EQ(record.mRuntimePropNames, (Set<String>{String("door.prop")}));
    EXPECT_TRUE(record.mAdditionalPropNames.empty());

    // No image cached: the file ends in the filler.
    const std::string bytes = mFolder.ReadFile("Slot.save");
    ASSERT_GE(bytes.size(), SaveGame::kFillerBytes);
    EXPECT_NE(Le32At(bytes, bytes.size() - 4), SaveGame::kImageMagic);
    EXPECT_FALSE(SaveGame::GetSaveGameImage(String("Slot")).GetObject());
}

TEST_F(SaveGameFileTest, AgentsAreRecordedUnlessTransientOrTheirSceneIsExcluded) {
    struct Case {
        const char* name;
        bool inScene;
        bool transient;
        bool excludedScene;
        bool recorded;
    };
    const Case cases[] = {
        {"outside any scene", false, false, false, true},
        {"in a scene", true, false, false, true},
        {"transient", true, true, false, false},
        {"in an excluded scene", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* scene = MakeScene("Yard", true);
        if (c.excludedScene)
            scene->GetSceneFlags() |= Scene::kFlagExcludeFromSaveGames;
        Ptr<Agent> agent = c.inScene ? CreateAgent(scene, "Walker") : Agent::CreateAgent(String("Walker"), nullptr);
        ASSERT_TRUE(agent);
        if (c.transient)
            agent->GetRuntimeProperties()->SetKeyValue(Symbol(Agent::kTransientKey), true, true);

        ASSERT_TRUE(SaveGame::Save(String("Agents"), false)) << mConsole.Echo();
        SaveGame record;
        ASSERT_TRUE(ReadRecord("Agents.save", record));
        EXPECT_EQ(record.mAgentInfo.GetSize(), c.recorded ? 1 : 0);
        DeleteAllAgents();
    }
}

TEST_F(SaveGameFileTest, AttachmentIsRecordedAsTheOwningAgentAndANamedNode) {
    Ptr<Agent> raft = Agent::CreateAgent(String("Raft"), nullptr);
    Ptr<Agent> rider = Agent::CreateAgent(String("Rider"), nullptr);
    Ptr<Agent> flag = Agent::CreateAgent(String("Flag"), nullptr);
    Ptr<Node> seat = Node::Create();
    seat->mName = Symbol("seat");
    seat->SetAgent(raft.Get());
    ASSERT_TRUE(seat->AttachTo(raft->GetNode(), false));
    ASSERT_TRUE(rider->GetNode()->AttachTo(seat.Get(), false));
    ASSERT_TRUE(flag->GetNode()->AttachTo(raft->GetNode(), false));

    ASSERT_TRUE(SaveGame::Save(String("Rafting"), false));
    SaveGame record;
    ASSERT_TRUE(ReadRecord("Rafting.save", record));
    ASSERT_EQ(record.mAgentInfo.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        const SaveGame::AgentInfo& info = record.mAgentInfo[i];
        SCOPED_TRACE(info.mAgentName.c_str());
        if (info.mAgentName == "Raft") {
            EXPECT_FALSE(info.mbAttached);
        } else if (info.mAgentName == "Rider") {
            EXPECT_TRUE(info.mbAttached);
            EXPECT_EQ(info.mAttachedToAgent, "Raft");
            EXPECT_EQ(info.mAttachedToNode, Symbol("seat"));
        } else {
            EXPECT_TRUE(info.mbAttached);
            EXPECT_EQ(info.mAttachedToAgent, "Raft");
            EXPECT_TRUE(info.mAttachedToNode.IsEmpty());
        }
    }
    rider->GetNode()->Detach(false);
    seat->Detach(false);
}

TEST_F(SaveGameFileTest, RuntimeSetsAreStoredOnlyWhenTheyHoldMoreThanTheirStartState) {
    struct Case {
        const char* name;
        bool runtime;
        bool dontSave;
        int visible;      // -1: no key
        int startVisible; // -1: no key
        int extraKey;     // -1: no key
        int parentExtra;  // -1: no parent
        bool stored;
    };
    const Case cases[] = {
        {"one changed key", true, false, -1, -1, 5, -1, true},
        {"no keys", true, false, -1, -1, -1, -1, false},
        {"visibility equal to the start", true, false, 1, 1, -1, -1, false},
        {"visibility unlike the start", true, false, 0, 1, -1, -1, true},
        {"visibility equal to the start and a second key", true, false, 1, 1, 5, -1, true},
        {"kept out of saves", true, true, -1, -1, 5, -1, false},
        {"not a run-time set", false, false, -1, -1, 5, -1, false},
        {"a key equal to the parent's", true, false, -1, -1, 5, 5, false},
        {"a key unlike the parent's", true, false, -1, -1, 5, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle<PropertySet> handle = c.runtime ? FindOrCreatePropertySet(String("state.prop")) : MakeSet("state.prop");
        PropertySet& set = Of(handle);
        if (c.dontSave)
            set.mPropertyFlags.Set(SaveGame::kPropertyFlagDontSave);
        Handle<PropertySet> parent;
        if (c.parentExtra >= 0) {
            parent = MakeSet("parent.prop");
            Of(parent).SetKeyValue(Symbol("extra"), c.parentExtra, true);
            set.AddParent(parent, false);
        }
        if (c.visible >= 0)
            set.SetKeyValue(Symbol(Agent::kRuntimeVisibleKey), c.visible == 1, true);
        if (c.startVisible >= 0)
            set.SetKeyValue(Symbol(Agent::kStartVisibilityKey), c.startVisible == 1, true);
        if (c.extraKey >= 0)
            set.SetKeyValue(Symbol("extra"), c.extraKey, true);
        // The start visibility is the scene's: it lives in a parent, not the set itself.
        if (c.startVisible >= 0 && c.visible >= 0) {
            Handle<PropertySet> scene = MakeSet("scene.prop");
            Of(scene).SetKeyValue(Symbol(Agent::kStartVisibilityKey), c.startVisible == 1, true);
            set.RemoveKey(Symbol(Agent::kStartVisibilityKey));
            set.AddParent(scene, false);
        }

        ASSERT_TRUE(SaveGame::Save(String("Sets"), false)) << mConsole.Echo();
        SaveGame record;
        ASSERT_TRUE(ReadRecord("Sets.save", record));
        EXPECT_EQ(record.mRuntimePropNames.size(), c.stored ? 1u : 0u);

        set.ClearParents();
        handle.GetObjectInfo()->SetPersistent(false);
        mCache.FlushCachedObject(handle.GetObjectInfo());
        handle.Clear();
        for (const char* other : {"parent.prop", "scene.prop"}) {
            HandleObjectInfo* record2 = mCache.FindCachedObject(String(other));
            if (record2 != ObjCacheMgr::GetNullObjectInfo())
                mCache.FlushCachedObject(record2);
        }
    }
}

TEST_F(SaveGameFileTest, SavingAgainReplacesTheFileAndItsImage) {
    RuntimeSet("first.prop", "a", 1);
    CacheImage();
    ASSERT_TRUE(SaveGame::Save(String("Again"), true));
    const std::string first = mFolder.ReadFile("Again.save");
    RuntimeSet("second.prop", "b", 2);
    ASSERT_TRUE(SaveGame::Save(String("Again"), true));
    const std::string second = mFolder.ReadFile("Again.save");
    EXPECT_GT(second.size(), first.size());
    SaveGame record;
    ASSERT_TRUE(ReadRecord("Again.save", record));
    EXPECT_EQ(record.mRuntimePropNames.size(), 2u);
    EXPECT_EQ(Le32At(second, second.size() - 4), SaveGame::kImageMagic);
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"Again.save"}));
}

// The image ------------------------------------------------------------------------------------

TEST_F(SaveGameFileTest, TheImageFollowsTheStreamWithItsOffsetAndTagAndReadsBack) {
    CacheImage();
    ASSERT_TRUE(SaveGame::Save(String("Pictured"), true)) << mConsole.Echo();
    ASSERT_TRUE(SaveGame::Save(String("Plain"), false));

    const std::string pictured = mFolder.ReadFile("Pictured.save");
    const std::string plain = mFolder.ReadFile("Plain.save");
    ASSERT_GT(pictured.size(), plain.size() + 8);
    // The tag's bytes as they lie in the file.
    EXPECT_EQ(pictured.substr(pictured.size() - 4), std::string("EVAS"));
    const std::uint32_t offset = Le32At(pictured, pictured.size() - 8);
    // The offset is the size of the file before the image: the save without image.
    EXPECT_EQ(offset, plain.size());
    EXPECT_EQ(pictured.substr(0, offset), plain);
    EXPECT_EQ(Le32At(pictured, offset), MetaStream::kMagicBlocked);

    Handle<Z4Texture> image = SaveGame::GetSaveGameImage(String("Pictured"));
    ASSERT_NE(image.GetObject(), nullptr);
    EXPECT_TRUE(image.GetObjectName().EqualsNoCase(String("Pictured.d3dtx")));
    EXPECT_TRUE(image.GetObjectInfo()->TestFlags(HandleObjectInfo::kFlagPersistent));
    EXPECT_EQ(image.GetObject()->GetGridPixels(),
              (std::vector<std::uint32_t>{0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC}));
    // The record is still readable with the image behind it.
    SaveGame record;
    EXPECT_TRUE(ReadRecord("Pictured.save", record));
}

TEST_F(SaveGameFileTest, AnImageOffsetOrTagThatDoesNotFitGivesAnEmptyHandle) {
    CacheImage();
    ASSERT_TRUE(SaveGame::Save(String("Good"), true));
    const std::string good = mFolder.ReadFile("Good.save");
    const std::uint32_t offset = Le32At(good, good.size() - 8);
    auto withTrailer = [](std::string body, std::uint32_t at, std::uint32_t magic) {
        std::uint8_t trailer[8];
        StoreLE32(trailer, at);
        StoreLE32(trailer + 4, magic);
        return body + std::string(reinterpret_cast<const char*>(trailer), 8);
    };
    const std::string image = good.substr(0, good.size() - 8);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"an offset past the end", withTrailer(image, 0xFFFFFFF0u, SaveGame::kImageMagic)},
        {"an offset inside the trailer",
         withTrailer(image, static_cast<std::uint32_t>(image.size()) + 4, SaveGame::kImageMagic)},
        {"an offset at the filler", withTrailer(image, offset - 16, SaveGame::kImageMagic)},
        {"a wrong tag", withTrailer(image, offset, 0x53415646)},
        {"a texture cut short", withTrailer(image.substr(0, offset + 40), offset, SaveGame::kImageMagic)},
        {"only the tag", std::string("EVAS")},
        {"an empty file", std::string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mFolder.WriteFile("Bad.save", c.bytes);
        mpUser->Init(mpUser->GetPath(), true, 0);
        EXPECT_EQ(SaveGame::GetSaveGameImage(String("Bad")).GetObject(), nullptr);
    }
    EXPECT_EQ(SaveGame::GetSaveGameImage(String("Missing")).GetObject(), nullptr);
}

// Names -----------------------------------------------------------------------------------------

TEST_F(SaveGameFileTest, IncrementalSavesCountOnlyTheirOwnBase) {
    struct Case {
        const char* name;
        std::vector<const char*> existing;
        const char* given;
        const char* written;
    };
    const Case cases[] = {
        {"after 3 and 7", {"Base - 03.save", "Base - 07.save"}, "Base", "Base - 08.save"},
        {"the first", {}, "Base", "Base - 01.save"},
        {"a longer base that contains it", {"AutoSave - 12.save", "Save Old - 30.save"}, "Save", "Save - 01.save"},
        {"the base is cut at the first dash", {"Base - 02.save"}, "Base - 40", "Base - 03.save"},
        {"letter case ignored", {"base - 05.save"}, "Base", "Base - 06.save"},
        {"three digits after 99", {"Base - 99.save"}, "Base", "Base - 100.save"},
        {"other extensions ignored", {"Base - 50.prop"}, "Base.save", "Base - 01.save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path()))
            std::filesystem::remove(entry.path());
        for (const char* name : c.existing)
            mFolder.WriteFile(name, "x");
        mpUser->Init(mpUser->GetPath(), true, 0);
        EXPECT_EQ(SaveGame::SaveIncremental(String(c.given), false), c.written);
        EXPECT_TRUE(std::filesystem::exists(mFolder / c.written));
    }
}

TEST_F(SaveGameFileTest, NamesThatAreNotPlainFileNamesAreRefusedEverywhere) {
    mFolder.WriteFile("Kept.save", "old");
    const std::string tooLong(SaveGame::kMaxSaveNameLength + 1, 'a');
    const char* const names[] = {"", "../Kept", "sub/Kept", "sub\\Kept", "c:Kept", "Ke\nept", "..", tooLong.c_str()};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        mConsole.Clear();
        EXPECT_FALSE(SaveGame::Save(String(name), true));
        EXPECT_TRUE(SaveGame::SaveIncremental(String(name), true).empty());
        EXPECT_EQ(SaveGame::GetSaveGameImage(String(name)).GetObject(), nullptr);
        EXPECT_FALSE(SaveGame::RequestLoad(String(name)));
        EXPECT_TRUE(SaveGame::GetPendingLoad().empty());
        if (name[0] != '\0') {
            EXPECT_TRUE(HasLine("refused") || HasLine("was not saved")) << mConsole.Echo();
        }
    }
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"Kept.save"}));
    EXPECT_EQ(mFolder.ReadFile("Kept.save"), "old");
}

// Interrupted writes -------------------------------------------------------------------------------

TEST_F(SaveGameFileTest, AWriteFailingAtAnyPointKeepsThePreviousSave) {
    RuntimeSet("door.prop", "open", 1);
    CacheImage();
    ASSERT_TRUE(SaveGame::Save(String("Safe"), true));
    const std::string before = mFolder.ReadFile("Safe.save");
    RuntimeSet("door.prop", "open", 2);

    int failedAt = 0;
    for (;; ++failedAt) {
        ASSERT_LT(failedAt, 1000) << "the save never completed";
        SCOPED_TRACE(failedAt);
        PlatformFile::InjectFailuresAfter(PlatformFile::eOperationWrite, failedAt, 1, WindowsError::kErrorDiskFull);
        mConsole.Clear();
        const bool saved = SaveGame::Save(String("Safe"), true);
        const bool injected = PlatformFile::GetInjectedFailures(PlatformFile::eOperationWrite) == 0;
        PlatformFile::ClearInjectedFailures();
        if (!injected) {
            // Every write went through: this is the complete save.
            EXPECT_TRUE(saved);
            break;
        }
        EXPECT_FALSE(saved);
        EXPECT_TRUE(HasLine("\"Safe.save\" was not saved")) << mConsole.Echo();
        EXPECT_EQ(mFolder.ReadFile("Safe.save"), before);
        EXPECT_EQ(FolderNames(), (std::vector<std::string>{"Safe.save"}));
    }
    EXPECT_GT(failedAt, 2);
    EXPECT_NE(mFolder.ReadFile("Safe.save"), before);
}

// A save killed at any point of its writing (here by the file size limit, whose signal ends the
// process) leaves the previous save whole beside at most its one temporary file, and removing
// what saves left behind takes that and nothing else.
TEST_F(SaveGameFileTest, ASaveKilledWhileWritingLeavesOnlyItsTemporaryFile) {
    RuntimeSet("door.prop", "open", 1);
    CacheImage();
    ASSERT_TRUE(SaveGame::Save(String("Safe"), true));
    const std::string before = mFolder.ReadFile("Safe.save");
    RuntimeSet("door.prop", "open", 2);
    // The process is forked as it stands, so the child writes into this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::size_t size = before.size();
    for (const std::size_t limit : {std::size_t{1}, std::size_t{40}, size / 2, size - 60, size - 4}) {
        SCOPED_TRACE(limit);
        EXPECT_EXIT(SaveUnderFileSizeLimit(limit), testing::KilledBySignal(SIGXFSZ), "");
        EXPECT_EQ(mFolder.ReadFile("Safe.save"), before);
        EXPECT_EQ(FolderNames(), (std::vector<std::string>{"Safe.save", "Safe.save.tmp"}));
        mpUser->Init(mpUser->GetPath(), true, 0);
        EXPECT_EQ(SaveGame::RemoveStaleTemporaries(), 1);
        EXPECT_EQ(FolderNames(), (std::vector<std::string>{"Safe.save"}));
    }
}

TEST_F(SaveGameFileTest, RemovingWhatSavesLeftTakesOnlyTheirTemporaryFiles) {
    ASSERT_TRUE(SaveGame::Save(String("Kept"), false));
    for (const char* name : {"a.save.tmp", "b.SAVE.TMP", "c.save.tmp.tmp", "d.save.image.tmp", "e.save.image.tmp.tmp",
                             "notes.tmp", "f.save.txt", "tmp.save", "g.tmp.save"})
        mFolder.WriteFile(name, "bytes");
    mpUser->Init(mpUser->GetPath(), true, 0);
    mConsole.Clear();
    EXPECT_EQ(SaveGame::RemoveStaleTemporaries(), 5);
    EXPECT_EQ(FolderNames(),
              (std::vector<std::string>{"Kept.save", "f.save.txt", "g.tmp.save", "notes.tmp", "tmp.save"}));
    EXPECT_TRUE(HasLine("SaveGame: removed \"c.save.tmp.tmp\", left by a save that did not finish."))
        << mConsole.Echo();
}

// Loading -----------------------------------------------------------------------------------------

TEST_F(SaveGameFileTest, ALoadRefillsTheSetsLogsEachAndSchedulesTheSavedScript) {
    RuntimeSet("door.prop", "open", 1);
    RuntimeSet("chest.prop", "gold", 30);
    ASSERT_TRUE(SaveGame::Save(String("Resume"), false));
    // Changed after the save, and a set made after it.
    RuntimeSet("door.prop", "open", 9);
    Handle<PropertySet> later = RuntimeSet("later.prop", "x", 1);
    later.Clear();

    EXPECT_TRUE(SaveGame::RequestLoad(String("Resume")));
    EXPECT_GE(RenderCounters::GetRenderDelay(), SaveGame::kLoadRenderDelay);
    mConsole.Clear();
    EXPECT_TRUE(SaveGame::ProcessPendingLoad()) << mConsole.Echo();
    EXPECT_TRUE(SaveGame::GetPendingLoad().empty());
    std::vector<std::string> restored;
    for (const ConsoleLine& line : mConsole.Lines()) {
        if (line.text.rfind("Restored from save game:", 0) == 0) {
            EXPECT_EQ(line.level, SaveGame::kRestoredLogLevel);
            EXPECT_TRUE(line.channel.empty());
            restored.push_back(line.text);
        }
    }
    EXPECT_EQ(restored, (std::vector<std::string>{"Restored from save game:  chest.prop",
                                                  "Restored from save game:  door.prop"}));
    EXPECT_EQ(*Of(FindOrCreatePropertySet(String("door.prop"))).GetKeyValuePtr<int>(Symbol("open"), false), 1);
    EXPECT_EQ(*Of(FindOrCreatePropertySet(String("chest.prop"))).GetKeyValuePtr<int>(Symbol("gold"), false), 30);
    EXPECT_FALSE(Of(FindOrCreatePropertySet(String("later.prop"))).ExistKey(Symbol("x"), false));
    EXPECT_EQ(ScriptManager::GetBootScript(), "chapter1.lua");
    EXPECT_EQ(SaveGame::GetLoadedRecord().mRuntimePropNames.size(), 2u);
    RenderCounters::SetRenderDelay(0);
}

// Saves made from the boot script's own run by earlier versions stored no script: loading one
// runs the boot script, with a line.
TEST_F(SaveGameFileTest, ASaveNamingNoScriptResumesTheBootScript) {
    ScriptManager::SetCurrentScriptName(String());
    ASSERT_TRUE(SaveGame::Save(String("Early"), false));
    SaveGame record;
    ASSERT_TRUE(ReadRecord("Early.save", record));
    EXPECT_TRUE(record.mLuaDoFile.empty());
    ASSERT_TRUE(SaveGame::RequestLoad(String("Early")));
    mConsole.Clear();
    EXPECT_TRUE(SaveGame::ProcessPendingLoad()) << mConsole.Echo();
    EXPECT_EQ(ScriptManager::GetBootScript(), "_boot.lua");
    EXPECT_TRUE(HasLine("SaveGame: \"Early.save\" names no script to run; \"_boot.lua\" runs.")) << mConsole.Echo();
    RenderCounters::SetRenderDelay(0);
}

TEST_F(SaveGameFileTest, AFailedLoadLeavesTheGameRunning) {
    RuntimeSet("door.prop", "open", 1);
    ASSERT_TRUE(SaveGame::Save(String("Whole"), false));
    const std::string whole = mFolder.ReadFile("Whole.save");
    struct Case {
        const char* name;
        std::string bytes; // empty: no file at all
    };
    const Case cases[] = {
        {"no such save", std::string()},
        {"cut inside the record", whole.substr(0, 40)},
        {"cut inside the sets", whole.substr(0, whole.size() - SaveGame::kFillerBytes - 20)},
        {"not a stream", std::string("not a save file at all")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(mFolder / "Broken.save");
        if (!c.bytes.empty())
            mFolder.WriteFile("Broken.save", c.bytes);
        mpUser->Init(mpUser->GetPath(), true, 0);
        RuntimeSet("door.prop", "open", 7);
        ScriptManager::SetBootScript(String(), false);
        mConsole.Clear();
        ASSERT_TRUE(SaveGame::RequestLoad(String("Broken")));
        EXPECT_FALSE(SaveGame::ProcessPendingLoad());
        EXPECT_TRUE(HasLine("\"Broken.save\" was not loaded")) << mConsole.Echo();
        EXPECT_FALSE(HasLine("Restored from save game"));
        // Nothing was torn down: the set keeps its value and no script is scheduled.
        EXPECT_EQ(*Of(FindOrCreatePropertySet(String("door.prop"))).GetKeyValuePtr<int>(Symbol("open"), false), 7);
        EXPECT_TRUE(ScriptManager::GetBootScript().empty());
        EXPECT_EQ(GameEngine::GetStorageAccessCount(), 0);
    }
    RenderCounters::SetRenderDelay(0);
}

TEST_F(SaveGameFileTest, ANewGameScriptTearsDownAndReadsNothing) {
    RuntimeSet("door.prop", "open", 1);
    ASSERT_TRUE(SaveGame::Save(String("Resume"), false));
    SaveGame::SetPendingLoad(String("Resume"));
    SaveGame::SetPendingLoad(String("newgame.lua"));
    mConsole.Clear();
    EXPECT_TRUE(SaveGame::ProcessPendingLoad());
    EXPECT_FALSE(HasLine("Restored from save game"));
    EXPECT_EQ(ScriptManager::GetBootScript(), "newgame.lua");
    // The run-time set only the cache held is gone.
    EXPECT_EQ(mCache.FindCachedObject(String("door.prop")), ObjCacheMgr::GetNullObjectInfo());

    // An empty name cancels a load asked for earlier.
    SaveGame::SetPendingLoad(String("Resume"));
    SaveGame::SetPendingLoad(String());
    EXPECT_FALSE(SaveGame::ProcessPendingLoad());
    // "Lua" is not the script extension: it names a save.
    SaveGame::SetPendingLoad(String("newgame.LUA"));
    EXPECT_FALSE(SaveGame::ProcessPendingLoad());
}

TEST_F(SaveGameFileTest, AgentsCreatedAfterTheLoadArePlacedAndReattachedOnce) {
    Ptr<Agent> raft = Agent::CreateAgent(String("Raft"), nullptr);
    Ptr<Agent> rider = Agent::CreateAgent(String("Rider"), nullptr);
    Ptr<Node> seat = Node::Create();
    seat->mName = Symbol("seat");
    seat->SetAgent(raft.Get());
    ASSERT_TRUE(seat->AttachTo(raft->GetNode(), false));
    ASSERT_TRUE(rider->GetNode()->AttachTo(seat.Get(), false));
    rider->GetNode()->mLocalPosition = Vector3(4.0f, 5.0f, 6.0f);
    rider->GetNode()->mLocalRotation = Quaternion(0.0f, 1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(SaveGame::Save(String("Ride"), false));
    rider->GetNode()->Detach(false);
    seat->Detach(false);
    seat = nullptr;
    DeleteAllAgents();

    SaveGame::SetPendingLoad(String("Ride"));
    ASSERT_TRUE(SaveGame::ProcessPendingLoad()) << mConsole.Echo();
    // Nothing exists yet: the records wait.
    SaveGame::RestoreAgents();

    // The frame after, the raft with its seat and the rider appear, the rider elsewhere.
    raft = Agent::CreateAgent(String("Raft"), nullptr);
    seat = Node::Create();
    seat->mName = Symbol("seat");
    seat->SetAgent(raft.Get());
    ASSERT_TRUE(seat->AttachTo(raft->GetNode(), false));
    Ptr<Agent> dock = Agent::CreateAgent(String("Dock"), nullptr);
    rider = Agent::CreateAgent(String("Rider"), nullptr);
    ASSERT_TRUE(rider->GetNode()->AttachTo(dock->GetNode(), false));
    SaveGame::RestoreAgents();
    EXPECT_EQ(rider->GetNode()->mpParent, seat.Get());
    EXPECT_EQ(rider->GetNode()->mLocalPosition, Vector3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(rider->GetNode()->mLocalRotation, Quaternion(0.0f, 1.0f, 0.0f, 0.0f));

    // Applied once: a later move stays.
    rider->GetNode()->mLocalPosition = Vector3(0.0f, 0.0f, 0.0f);
    SaveGame::RestoreAgents();
    EXPECT_EQ(rider->GetNode()->mLocalPosition, Vector3(0.0f, 0.0f, 0.0f));
    rider->GetNode()->Detach(false);
    seat->Detach(false);
}
