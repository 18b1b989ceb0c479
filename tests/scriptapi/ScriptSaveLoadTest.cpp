// The save family called from scripts: saves by name and by the next free number in the user
// folder, the pending load or new game, run-time sets, and emptying the user folder.
#include "ScriptStorageFixture.h"

#include "propertyset/PropertySet.h"
#include "rendercounters/RenderCounters.h"
#include "scene/SceneHooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class ScriptSaveLoadTest : public ScriptStorageFixture {
protected:
    ScriptSaveLoadTest() {
        RegisterSceneTypes();
        ScriptManager::SetCurrentScriptName(String("chapter1.lua"));
    }
    ~ScriptSaveLoadTest() override { RenderCounters::SetRenderDelay(0); }

    void Touch(const std::string& name) {
        mFolder.WriteFile("user/" + name, "x");
        FileSysBase::Get()->UpdateNameIndex();
    }
    // The one value a snippet returns.
    static std::string One(const std::string& snippet) {
        const std::vector<std::string> values = Returns(snippet);
        return values.size() == 1 ? values[0] : "<" + std::to_string(values.size()) + " values>";
    }
};

TEST_F(ScriptSaveLoadTest, SaveGameIncrementalTakesTheNumberAfterTheHighestOfAnySaveHoldingTheBase) {
    struct Numbering {
        std::vector<std::string> mPresent;
        std::string mName;
        std::string mWritten;
    };
    const std::vector<Numbering> cases = {
        {{}, "Slot", "Slot - 01.save"},
        {{"Slot - 01.save", "Slot - 07.save"}, "Slot", "Slot - 08.save"},
        {{"Slot - 01.save", "Slot - 07.save"}, "Slot - 08.save", "Slot - 08.save"},
        {{"MySlot - 04.save"}, "Slot", "Slot - 05.save"},
        {{"Slot - 99.save"}, "Saves\\\\Slot.txt", "Slot - 100.save"},
        {{"Slot - 2147483647.save"}, "Slot", "Slot - 2147483647.save"},
        {{"Slot.save", "Slot - x.save"}, "Slot", "Slot - 01.save"},
    };
    for (const Numbering& c : cases) {
        SCOPED_TRACE(c.mName);
        std::filesystem::remove_all(mFolder / "user");
        std::filesystem::create_directories(mFolder / "user");
        for (const std::string& name : c.mPresent)
            Touch(name);
        EXPECT_EQ(One("return SaveGameIncremental('" + c.mName + "')"), "\"" + c.mWritten + "\"");
        EXPECT_TRUE(Exists("user/" + c.mWritten));
    }
}

TEST_F(ScriptSaveLoadTest, SaveGameIncrementalAnswersEmptyWhenNothingWasSaved) {
    ExpectCalls({
        {"return SaveGameIncremental(''), SaveGameIncremental()", {"\"\"", "\"\""}, {}},
        {"return SaveGameIncremental('S*')",
         {"\"\""},
         {Error("test:1: SaveGameIncremental: \"S*\": a new file's name cannot hold '*' or '?'")}},
    });
    FileSysBase::Get()->SetDirectory(FileSysBase::kRootUser, nullptr);
    EXPECT_EQ(One("return SaveGameIncremental('Slot')"), "\"\"");
}

TEST_F(ScriptSaveLoadTest, SaveGameWritesTheFilePartWithTheSaveExtensionInTheUserFolder) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Saves\\\\First.txt", "\"First.save\""},
        {"Saves\\\\First", "\"First.save\""},
        {"a/b.c.d", "\"b.c.save\""},
    };
    for (const auto& [name, written] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(One("return SaveGame('" + name + "', false)"), written);
    }
    EXPECT_TRUE(Exists("user/First.save"));
    EXPECT_TRUE(Exists("user/b.c.save"));
    EXPECT_FALSE(Exists("user/Saves"));
    ExpectCalls({
        {"return SaveGame('Saves\\\\'), SaveGame()", {"nil", "nil"}, {}},
        {"return SaveGame('..')",
         {"nil"},
         {Error("test:1: SaveGame: \"..\": the path must be relative, without a drive or \"..\"")}},
    });
}

TEST_F(ScriptSaveLoadTest, ASaveKeepsTheValuesItWasMadeWith) {
    Handle<PropertySet> set = FindOrCreatePropertySet(String("Progress"));
    set.GetObject()->SetKeyValue(Symbol("Chapter"), 2, true);
    EXPECT_EQ(One("return SaveGame('Keep')"), "\"Keep.save\"");
    set.GetObject()->SetKeyValue(Symbol("Chapter"), 3, true);
    EXPECT_EQ(Returns("LoadGame('Keep') return 1"), Values{"1"});
    EXPECT_EQ(SaveGame::GetPendingLoad(), "Keep");
    EXPECT_TRUE(SaveGame::ProcessPendingLoad());
    Handle<PropertySet> restored = FindOrCreatePropertySet(String("Progress"));
    int chapter = 0;
    ASSERT_TRUE(restored.GetObject()->GetKeyValue(Symbol("Chapter"), chapter, true));
    EXPECT_EQ(chapter, 2);
}

TEST_F(ScriptSaveLoadTest, LoadGameAndNewGameSetThePendingLoad) {
    EXPECT_EQ(Returns("LoadGame('')"), Values{});
    EXPECT_EQ(SaveGame::GetPendingLoad(), "");
    EXPECT_EQ(RenderCounters::GetRenderDelay(), 0);
    EXPECT_EQ(Returns("LoadGame('Slot - 01')"), Values{});
    EXPECT_EQ(SaveGame::GetPendingLoad(), "Slot - 01");
    EXPECT_EQ(RenderCounters::GetRenderDelay(), 3);
    EXPECT_EQ(Returns("NewGame('')"), Values{});
    EXPECT_EQ(SaveGame::GetPendingLoad(), "");
    EXPECT_EQ(Returns("NewGame('Start.lua')"), Values{});
    EXPECT_EQ(SaveGame::GetPendingLoad(), "Start.lua");
    ExpectCalls({
        {"NewGame('../x.lua') LoadGame('C:x')",
         {},
         {Error("test:1: NewGame: \"../x.lua\": the path must be relative, without a drive or \"..\""),
          Error("test:1: LoadGame: \"C:x\": the path must be relative, without a drive or \"..\"")}},
    });
    EXPECT_EQ(SaveGame::GetPendingLoad(), "Start.lua");
}

TEST_F(ScriptSaveLoadTest, RuntimePropertiesComeBackAsTheSetsObject) {
    ExpectCalls({
        {"local p = SaveLoadGetRuntimeProperties('Progress') "
         "return rawequal(p, SaveLoadGetRuntimeProperties('progress')), TypeName(p)",
         {"true", "\"Handle<PropertySet>\""},
         {}},
        {"return SaveLoadGetRuntimeProperties('')", {"nil"}, {}},
        {"return SaveLoadClearRuntimeProperties(1, 2)", {"1", "2"}, {}},
        {"return GetSaveGameImage('none'), GetSaveGameImage('')", {"nil", "nil"}, {}},
    });
}

TEST_F(ScriptSaveLoadTest, SaveLoadRemoveUserFilesDeletesTheFilesButNotTheFolders) {
    Touch("a.save");
    Touch("b.txt");
    std::filesystem::create_directories(mFolder / "user/Sub");
    Touch("Sub/c.save");
    mFolder.WriteFile("data/d.save", "x");
    EXPECT_EQ(Returns("SaveLoadRemoveUserFiles()"), Values{});
    EXPECT_FALSE(Exists("user/a.save"));
    EXPECT_FALSE(Exists("user/b.txt"));
    EXPECT_TRUE(Exists("user/Sub/c.save"));
    EXPECT_TRUE(Exists("data/d.save"));
}

TEST_F(ScriptSaveLoadTest, TheFixedAnswersKeepTheirShapes) {
    ExpectCalls({
        {"return SaveLoadHasAvailableSpace(1, 2), SaveLoadHasAvailableSpace()", {"true", "true"}, {}},
        {"return SaveLoadCreateBanner(7)", {"false"}, {}},
        {"return SaveLoadPreSave(1), SaveLoadPostSave(2)", {"nil"}, {}},
        {"return SaveLoadSetSaveDisplayName('Name')", {"\"Name\""}, {}},
        {"return SaveLoadGetSystemWriteOpUnderwayMessage(1)", {"\"\""}, {}},
        {"return CacheSaveGameImage(5)", {"5"}, {}},
    });
}

} // namespace
