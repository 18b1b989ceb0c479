// The tool database settings: quote escaping, the name filter, the connection state, the
// local-database switch and the tool preference file.
#include "app/ToolDatabase.h"

#include "EngineFixture.h"
#include "resources/FileSysBase.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

class ToolDatabaseTest : public EngineFixture {};

TEST_F(ToolDatabaseTest, EscapeSqlQuotesDoublesQuotesAndCapsTheResult) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"one quote", "O'Brien", "O''Brien"},
        {"only quotes", "''", "''''"},
        {"nothing to escape", "plain", "plain"},
        {"empty", "", ""},
        {"5000 characters come back as 4094", std::string(5000, 'a'), std::string(4094, 'a')},
        {"a quote at 4093 is still doubled, to 4095", std::string(4093, 'a') + "'bbb", std::string(4093, 'a') + "''"},
        {"a quote at 4094 is dropped", std::string(4094, 'a') + "'", std::string(4094, 'a')},
        {"a zero byte ends the text", std::string("ab\0c'd", 6), "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String out("left over");
        EscapeSqlQuotes(String(c.in), out);
        EXPECT_EQ(std::string(out), c.out);
    }
    // The caller's strings are the only storage: the input may be the output.
    String same("it's");
    EscapeSqlQuotes(same, same);
    EXPECT_EQ(std::string(same), "it''s");
}

TEST_F(ToolDatabaseTest, MatchesNameFilterTakesIncludeAndExcludeTermsFromTheLeft) {
    struct Case {
        const char* name;
        const char* list;
        bool matches;
    };
    const Case cases[] = {
        {"Footsteps_Gravel", "gravel;-wood", true},
        {"Footsteps_Gravel", "wood;-foot", false},
        {"Footsteps_Gravel", "-wood", false},
        {"Footsteps_Gravel", "", true},
        {"Footsteps_Gravel", "GRAVEL", true},
        {"Footsteps_Gravel", "steps;-gravel", false},
        {"Footsteps_Gravel", "wood;;gravel", false}, // an empty element ends the walk
        {"Footsteps_Gravel", "gravel;;-foot", true},
        {"Footsteps_Gravel", "gravel;", true},
        {"Footsteps_Gravel", "Foot?teps", true},
        {"Foot.Gravel", "Foot?Gravel", false}, // '?' is any character but '.'
        {"Footsteps_Gravel", "Foot*Gravel", true},
        {"Footsteps_Gravel", "-", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " with \"" + c.list + "\"");
        EXPECT_EQ(MatchesNameFilter(String(c.name), String(c.list)), c.matches);
    }
}

TEST_F(ToolDatabaseTest, TheConnectionStateIsResetAndReleasedUnlessDialog20Runs) {
    ToolDatabaseState& state = GetToolDatabaseState();
    state.mRowCount = 3;
    state.mTexts[1] = String("old");
    ResetToolDatabaseState();
    EXPECT_EQ(state.mRowCount, 0);
    EXPECT_EQ(state.mColumnCount, 0);
    EXPECT_EQ(state.mStatus, -1);
    EXPECT_TRUE(state.mTexts[1].empty());
    EXPECT_EQ(state.mQueryBuffer.size(), ToolDatabaseState::kQueryBufferSize);
    EXPECT_EQ(state.mResultBuffer.size(), ToolDatabaseState::kResultBufferSize);
    state.mTables[0] = {{String("b"), 2}, {String("a"), 1}};
    EXPECT_EQ(std::string(state.GetTableKey(0, 1)), "b");
    EXPECT_TRUE(state.GetTableKey(0, 2).empty());
    EXPECT_TRUE(state.GetTableKey(5, 0).empty());

    const AppHooks installed = GetAppHooks();
    AppHooks hooks = installed;
    hooks.mpIsDlg20SystemEnabled = [] { return true; };
    SetAppHooks(hooks);
    ReleaseToolDatabaseState();
    const bool keptWhileDlg20 = state.mQueryBuffer.size() == ToolDatabaseState::kQueryBufferSize;
    state.mStatus = 5;
    ResetToolDatabaseState();
    const int statusWhileDlg20 = state.mStatus;
    SetAppHooks(installed);
    EXPECT_TRUE(keptWhileDlg20);
    EXPECT_EQ(statusWhileDlg20, 5);

    ReleaseToolDatabaseState();
    EXPECT_TRUE(state.mQueryBuffer.empty());
    EXPECT_TRUE(state.mResultBuffer.empty());
    state.mTables[0].clear();
}

TEST_F(ToolDatabaseTest, UseOnlyLocalDatabaseReadsTheMainPreferencesAtEveryCall) {
    EXPECT_FALSE(GameEngine::UseOnlyLocalDatabase()) << "without an engine";
    WriteUser("prefs.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                  set.SetKeyValue<bool>(Symbol(kSqlUseOnlyLocalDatabaseKey), true, true);
              }));
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    EXPECT_TRUE(GameEngine::UseOnlyLocalDatabase());
    Prefs()->SetKeyValue<bool>(Symbol(kSqlUseOnlyLocalDatabaseKey), false, true);
    EXPECT_FALSE(GameEngine::UseOnlyLocalDatabase());
}

TEST_F(ToolDatabaseTest, WriteToolDatabasePrefsWritesTheToolFolderAndLeavesTheFileReadOnly) {
    EXPECT_FALSE(WriteToolDatabasePrefs()) << "without a file system";
    ASSERT_TRUE(GameEngine::Initialize(Options()));
    // Start-up mounts the platform's tool folder; a platform without one leaves the root empty.
    FileSysBase::Get()->SetDirectory(FileSysBase::kRootTool, nullptr);
    EXPECT_FALSE(WriteToolDatabasePrefs()) << "without a tool folder";
    EXPECT_TRUE(Logged("Error: there is no tool folder to hold \"tool_sql.prop\"\n")) << mLog;

    // The data folder stands in for the tool folder here.
    FileSysBase* fileSystem = FileSysBase::Get();
    fileSystem->SetDirectory(FileSysBase::kRootTool, fileSystem->GetDirectory(FileSysBase::kRootGameData));
    for (int write = 0; write < 2; ++write) {
        SCOPED_TRACE(write == 0 ? "made" : "replaced while read-only");
        ASSERT_TRUE(WriteToolDatabasePrefs());
        const std::string path = DataPath() + "/Preferences/tool_sql.prop";
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IWUSR, 0u);
        PropertySet file;
        ASSERT_TRUE(ReadPropBytes(mFolder.ReadFile("data/Preferences/tool_sql.prop"), &file));
        bool onlyLocal = false;
        EXPECT_TRUE(file.GetKeyValue<bool>(Symbol("SQL Use Only Local Database"), onlyLocal, false));
        EXPECT_TRUE(onlyLocal);
    }
}

} // namespace
