// The subtitle, language and localisation families called from scripts: lines read, hurried and
// bound by subtitle id, the callbacks scripts name, records of the older language databases by
// id and by file name, new database files, the game language and its database, and the
// "Localized" folders scripts open and close.
#include "ControllerTestCalls.h"
#include "ScriptFunctionFixture.h"

#include "animation/AnimationHooks.h"
#include "app/AppHooks.h"
#include "chore/ChoreHooks.h"
#include "containers/Set.h"
#include "language/LanguageDB.h"
#include "language/LanguageDatabase.h"
#include "language/LanguageHooks.h"
#include "language/RenderObject_Text.h"
#include "language/Subtitle.h"
#include "media/MediaHooks.h"
#include "playback/PlaybackHooks.h"
#include "render/RenderHooks.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/SceneHooks.h"
#include "scriptapi/ScriptApiHooks.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every type a line and its subtitle reach; script functions with their hooks; a game data
// folder on disk (with "Localized/german/") and a user folder, mounted as the engine mounts
// them.
class ScriptLanguageTest : public ScriptFunctionFixture {
protected:
    using Values = std::vector<std::string>;

    ScriptLanguageTest() {
        RegisterPlaybackTypes();
        RegisterSceneTypes();
        RegisterRenderTypes();
        RegisterAnimationTypes();
        RegisterMediaTypes();
        RegisterChoreTypes();
        RegisterLanguageTypes();
        InstallScriptApiHooks();
        InstallLanguageHooks();
        Subtitle::ClearCallbacks();

        std::filesystem::create_directories(mFolder / "data/Localized/german");
        std::filesystem::create_directories(mFolder / "user");
        mpData = std::make_unique<DirectoryWin32>(String(mFolder / "data/"), true);
        mpUser = std::make_unique<DirectoryWin32>(String(mFolder / "user/"), true);
        FileSysBase* files = FileSysBase::Get();
        files->SetDirectory(FileSysBase::kRootGameData, mpData.get());
        files->SetDirectory(FileSysBase::kRootUser, mpUser.get());
        files->AddDirectory(mpData.get(), false);
        files->AddDirectory(mpUser.get(), false);
        // As the engine mounts game data: the localisations start switched off.
        FileSys_Directory* localized =
            files->FindDirectory(files->GetDirectoryPath(FileSysBase::kRootGameData) + "Localized\\");
        EXPECT_NE(localized, nullptr);
        if (localized != nullptr)
            localized->SetDisabled(true, true, String());

        ScriptManager::Shutdown();
        Init();
        ControllerTestCalls::Install(ScriptManager::GetState());
        mpConsole->Clear();
    }
    ~ScriptLanguageTest() override {
        SetAppHooks(mSavedAppHooks);
        ScriptManager::Shutdown();
        ReleaseGameLanguageDatabase();
        mSubtitles.clear();
        for (Ptr<PlaybackController>& controller : mControllers)
            controller->Kill();
        mControllers.clear();
        ControllerTestCalls::Release();
        PlaybackController::DeleteUnreferenced();
        Subtitle::ClearCallbacks();
        Subtitle::ResetSequences();
        while (Agent* agent = Agent::AllAgents().GetHead()) {
            Ptr<Agent> doomed(agent);
            Agent::DeleteAgent(doomed);
        }
        mpApplication->mpObjCache->FlushCache();
        FileSysBase* files = FileSysBase::Get();
        files->RemoveDirectoryA(mpData.get());
        files->RemoveDirectoryA(mpUser.get());
        files->ClearRoots();
    }

    // A record of the older system in the cache under "<id>.langres".
    Handle<LanguageResource> Line(int id, const char* prefix, const char* text) {
        auto record = std::make_unique<LanguageResource>();
        record->mPrefix = prefix;
        record->mText = text;
        const std::string name = std::to_string(id) + ".langres";
        Handle<LanguageResource> handle =
            mpApplication->mpObjCache->AddCachedObject<LanguageResource>(name.c_str(), record.get());
        mRecords.push_back(std::move(record));
        return handle;
    }
    // A subtitle of the line on a new controller of that length and time; its id.
    Subtitle* Shown(const Handle<LanguageResource>& line, float length = 4.0f, float time = 0.0f) {
        mControllers.emplace_back(new PlaybackController());
        PlaybackController* controller = mControllers.back().Get();
        controller->SetLength(length);
        controller->SetTime(time);
        mSubtitles.push_back(std::make_unique<Subtitle>());
        Subtitle* subtitle = mSubtitles.back().get();
        subtitle->Display(controller, line);
        return subtitle;
    }
    static std::string Call(const char* function, const Subtitle* subtitle, const char* more = "") {
        return std::string(function) + "(" + std::to_string(subtitle->mID) + more + ")";
    }

    // The older database "game.langdb" in the cache: 5 (a guard's line with its comments and
    // files, lip sync ignoring its text) and 12.
    LanguageDatabase* GameDatabase() {
        auto* database = static_cast<LanguageDatabase*>(GetMetaClassDescription<LanguageDatabase>()->New());
        LanguageResource& guard = database->mLanguageResources[5];
        guard.SetId(5);
        guard.SetPrefix(String("GUARD"));
        guard.SetText(String("[angry] Halt {steps forward}"));
        guard.SetFlags(Flags(LanguageResource::eLipsyncIgnoreText));
        guard.mhAnimation.SetObject(String("guard_halt.anm"), GetMetaClassDescription<Animation>());
        guard.mhVoiceData.SetObject(String("guard_halt.wav"), GetMetaClassDescription<SoundData>());
        LanguageResource& twelve = database->mLanguageResources[12];
        twelve.SetId(12);
        twelve.SetText(String("Twelve"));
        mGame = mpApplication->mpObjCache->AddCachedObject<LanguageDatabase>(String("game.langdb"), database);
        return database;
    }

    String Pref(const char* key) {
        String value = "<none>";
        Prefs().GetKeyValue<String>(Symbol(key), value, true);
        return value;
    }

    AppHooks mSavedAppHooks = GetAppHooks();
    std::size_t ScriptErrors() const {
        std::size_t count = 0;
        for (const ConsoleLine& line : mpConsole->Lines())
            count += line.channel == "ScriptError" ? 1 : 0;
        return count;
    }

    TestTempFolder mFolder;
    std::unique_ptr<DirectoryWin32> mpData;
    std::unique_ptr<DirectoryWin32> mpUser;
    Handle<LanguageDatabase> mGame;
    std::vector<std::unique_ptr<LanguageResource>> mRecords;
    std::vector<Ptr<PlaybackController>> mControllers;
    std::vector<std::unique_ptr<Subtitle>> mSubtitles;
};

TEST_F(ScriptLanguageTest, EveryFunctionOfTheThreeFamiliesIsAGlobalOfANewState) {
    static const char* const kNames[] = {
        "SubtitleSetCreateCallback",
        "SubtitleSetDestroyCallback",
        "SubtitleSetBeginSequenceCallback",
        "SubtitleSetEndSequenceCallback",
        "SubtitleGetPrefix",
        "SubtitleGetText",
        "SubtitleGetTextComments",
        "SubtitleGetAgentName",
        "SubtitleBindDisplayAgent",
        "SubtitleUnbindDisplayAgent",
        "SubtitleGetDlgInstanceID",
        "SubtitleAdvanceToEnd",
        "AdvanceActiveSubtitles",
        "SubtitleGetContribution",
        "SubtitleGetLength",
        "SubtitleGetController",
        "LangAdvanceCurrentLine",
        "LangGetCurLanguage",
        "LanguageGetCurLanguage",
        "LangSetCurLanguage",
        "LanguageGetDatabase",
        "LanguageSetDatabase",
        "LanguageCreateDatabase",
        "LanguageDatabaseAdd",
        "LanguageGetResource",
        "LanguageGetRecordLipSyncIgnoreText",
        "LanguageGetTextFromID",
        "LanguageGetTextFromFile",
        "LanguageGetPrefixFromFile",
        "LanguageGetIDFromFile",
        "LanguageSetAnimationFile",
        "LocalizationGetEnabled",
        "LocalizationSetEnabled",
        "LocalizationClearAll",
        "LocalizationGetAll",
    };
    ScriptManager::Shutdown();
    Init();
    for (const char* name : kNames)
        EXPECT_EQ(Returns(std::string("return type(") + name + ")"), (Values{"\"function\""})) << name;
}

TEST_F(ScriptLanguageTest, ASubtitlesTextLosesItsCommentsUnlessThePreferenceKeepsThem) {
    const Subtitle* aside = Shown(Line(1, "NARRATOR", "[aside] Hello"));
    const Subtitle* two = Shown(Line(2, "", "[a] x [b]"));
    const Subtitle* plain = Shown(Line(3, "GUARD", "No comments {shrugs}"));
    ExpectCases({
        {"return " + Call("SubtitleGetText", aside), {"\"Hello\""}, {}},
        {"return " + Call("SubtitleGetTextComments", two), {"\"a, b\""}, {}},
        {"return " + Call("SubtitleGetTextComments", plain), {"\"\""}, {}},
        {"return " + Call("SubtitleGetText", plain), {"\"No comments\""}, {}},
        {"return " + Call("SubtitleGetPrefix", aside) + ", " + Call("SubtitleGetPrefix", plain),
         {"\"NARRATOR\"", "\"GUARD\""},
         {}},
        {"return SubtitleGetText(999), SubtitleGetTextComments(999), SubtitleGetPrefix(999), "
         "SubtitleGetAgentName(999), SubtitleGetText()",
         {"\"\"", "\"\"", "\"\"", "\"\"", "\"\""},
         {}},
    });
    Prefs().SetKeyValue<bool>(Symbol("Strip director's comments"), false, true);
    ExpectCases({
        {"return " + Call("SubtitleGetText", aside), {"\"[aside] Hello\""}, {}},
        {"return " + Call("SubtitleGetTextComments", two), {"\"a, b\""}, {}},
    });
}

// A line of the newer system is read from the loaded database that holds its id, as it is there
// now, not from the copy the subtitle was shown with.
TEST_F(ScriptLanguageTest, ANewerLineIsReadFromTheDatabaseThatHoldsItsId) {
    const std::uint32_t id = ComposeLanguageResID(1, 2, 3);
    LanguageDB database;
    database.miUniqueID = 2;
    database.mProjectID = 1;
    LanguageRes& stored = database.mLanguageResources[id];
    stored.mID = id;
    LanguageResLocal local;
    local.mPrefix = "GUIDE";
    local.mText = "[whispers] Bonjour";
    stored.mLocalData.AppendElement(local);
    // The cache only points at a newer record: its database (here the test) owns it.
    auto shown = std::make_unique<LanguageRes>();
    shown->mID = id;
    const Handle<LanguageRes> line =
        mpApplication->mpObjCache->AddCachedObject<LanguageRes>(String("line.lang"), shown.get());
    mControllers.emplace_back(new PlaybackController());
    mSubtitles.push_back(std::make_unique<Subtitle>());
    Subtitle* subtitle = mSubtitles.back().get();
    subtitle->Display(mControllers.back().Get(), line);
    ExpectCases({
        {"return " + Call("SubtitleGetText", subtitle) + ", " + Call("SubtitleGetTextComments", subtitle) + ", " +
             Call("SubtitleGetPrefix", subtitle),
         {"\"Bonjour\"", "\"whispers\"", "\"GUIDE\""},
         {}},
    });
    mSubtitles.clear();
}

TEST_F(ScriptLanguageTest, ASubtitlesTimingComesFromItsControllerAndNoSubtitleGivesTheDefaults) {
    Subtitle* line = Shown(Line(1, "A", "One"), 4.0f);
    line->mpController->SetContribution(0.5f);
    Subtitle* dialog = Shown(Line(2, "B", "Two"));
    dialog->mDlgInstanceID = 7;
    ExpectCases({
        {"return " + Call("SubtitleGetContribution", line) + ", " + Call("SubtitleGetLength", line) +
             ", ControllerGetLength(" + Call("SubtitleGetController", line) + ")",
         {"0.5", "4", "4"},
         {}},
        {"return " + Call("SubtitleGetDlgInstanceID", line) + ", " + Call("SubtitleGetDlgInstanceID", dialog),
         {"nil", "7"},
         {}},
        {"return SubtitleGetContribution(999), SubtitleGetLength(999), SubtitleGetController(999), "
         "SubtitleGetDlgInstanceID(999)",
         {"0", "0", "nil", "nil"},
         {}},
    });
}

TEST_F(ScriptLanguageTest, EachCallbackListHoldsOnlyTheFunctionNamedLast) {
    Returns(
        "calls = '' "
        "function A(id) calls = calls .. 'A' .. id .. ' ' end "
        "function B(id) calls = calls .. 'B' .. id .. ' ' end "
        "SubtitleSetCreateCallback('A') SubtitleSetCreateCallback('B') "
        "SubtitleSetDestroyCallback('A') SubtitleSetBeginSequenceCallback('B') SubtitleSetEndSequenceCallback('A')");
    EXPECT_EQ(Subtitle::GetCreateCallbacks().GetCount(), 1);
    EXPECT_EQ(Subtitle::GetDestroyCallbacks().GetCount(), 1);
    Subtitle::CallCreateCallbacks(5);
    Subtitle::CallDestroyCallbacks(6);
    ScriptManager::Update(0.0f);
    EXPECT_EQ(Returns("return calls"), (Values{"\"B5 A6 \""}));
    EXPECT_EQ(LinesUpToLevel(1), std::vector<ConsoleLine>{});
}

TEST_F(ScriptLanguageTest, AdvancingHurriesTheContributingLineNearestItsEndOrOneOfADialog) {
    Subtitle* early = Shown(Line(1, "A", "Early"), 4.0f, 1.0f);
    Subtitle* late = Shown(Line(2, "B", "Late"), 4.0f, 3.0f);
    Subtitle* silent = Shown(Line(3, "C", "Silent"), 4.0f, 3.9f);
    silent->mpController->SetContribution(0.0f);
    early->mDlgInstanceID = 7;
    const struct {
        std::string mSnippet;
        Values mReturns;
        bool mEarly, mLate;
    } cases[] = {
        {"AdvanceActiveSubtitles()", {}, false, true},
        {"return AdvanceActiveSubtitles(1, 'two')", {"1", "\"two\""}, false, true},
        {"LangAdvanceCurrentLine()", {}, false, true},
        {"LangAdvanceCurrentLine(-1)", {}, false, true},
        {"LangAdvanceCurrentLine(7)", {}, true, false},
        {"LangAdvanceCurrentLine(8)", {}, false, false},
        {Call("SubtitleAdvanceToEnd", early), {}, true, false},
        {"SubtitleAdvanceToEnd(999)", {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mSnippet);
        for (Subtitle* subtitle : {early, late, silent})
            subtitle->mbAdvanceToEnd = false;
        EXPECT_EQ(Returns(c.mSnippet), c.mReturns);
        EXPECT_EQ(early->mbAdvanceToEnd, c.mEarly);
        EXPECT_EQ(late->mbAdvanceToEnd, c.mLate);
        EXPECT_FALSE(silent->mbAdvanceToEnd);
    }
}

TEST_F(ScriptLanguageTest, BindingGivesTheAgentsTextTheLinesTimingAndUnbindingTakesItBack) {
    Subtitle* line = Shown(Line(1, "A", "One"));
    Ptr<Agent> hero = Agent::CreateAgent("Hero", nullptr);
    ASSERT_NE(hero->GetNode(), nullptr);
    // As the text module attaches it: the type makes no object of its own.
    auto* text = new RenderObject_Text(hero->GetScene());
    ASSERT_NE(hero->GetNode()->AddObjData(text, Symbol()), nullptr);
    Returns(Call("SubtitleBindDisplayAgent", line, ", 'Hero'") + " SubtitleBindDisplayAgent(999, 'Hero') " +
            Call("SubtitleBindDisplayAgent", line, ", 'Nobody'"));
    EXPECT_EQ(text->GetPlaybackController(), line->mpController.Get());
    EXPECT_EQ(line->mpDisplayAgent.Get(), hero.Get());
    Returns(Call("SubtitleUnbindDisplayAgent", line, ", 'Hero'"));
    EXPECT_EQ(text->GetPlaybackController(), nullptr);
    EXPECT_EQ(line->mpDisplayAgent.Get(), hero.Get());
    EXPECT_EQ(LinesUpToLevel(1), std::vector<ConsoleLine>{});
}

TEST_F(ScriptLanguageTest, RecordsAreFoundByIdAndByFileName) {
    GameDatabase();
    ExpectCasesUpToLevel(
        {
            {"return LanguageGetTextFromID('game', 5)", {"\"Halt\""}, {}},
            {"return LanguageGetTextFromID('game', 5, false)", {"\"[angry] Halt {steps forward}\""}, {}},
            {"return LanguageGetTextFromID('game.langdb', 5.9, true)", {"\"Halt\""}, {}},
            {"return LanguageGetTextFromID('game', 99), LanguageGetTextFromID('nothing', 5), LanguageGetTextFromID()",
             {"\"\"", "\"\"", "\"\""},
             {}},
            {"return LanguageGetTextFromFile('game', 'guard_halt.anm'), LanguageGetPrefixFromFile('game', "
             "'guard_halt.wav'), LanguageGetIDFromFile('game', 'guard_halt.wav')",
             {"\"[angry] Halt {steps forward}\"", "\"GUARD\"", "5"},
             {}},
            // The leading digits of a name that no record's files have.
            {"return LanguageGetIDFromFile('game', '12_other.wav'), LanguageGetTextFromFile('game', '12_other.wav')",
             {"12", "\"Twelve\""},
             {}},
            {"return LanguageGetIDFromFile('game', 'GUARD_HALT.WAV'), LanguageGetPrefixFromFile('game', 'none'), "
             "LanguageGetIDFromFile('nothing', 'guard_halt.wav')",
             {"0", "\"\"", "0"},
             {}},
            {"return LanguageGetRecordLipSyncIgnoreText('game', 5), LanguageGetRecordLipSyncIgnoreText('game', 12), "
             "LanguageGetRecordLipSyncIgnoreText('nothing', 5)",
             {"true", "false", "false"},
             {}},
            {"return type(LanguageGetResource('game', 5)), LanguageGetResource('game', 6), "
             "LanguageGetResource('nothing', 5)",
             {"\"table\"", "nil", "nil"},
             {}},
        },
        1);
    Prefs().SetKeyValue<bool>(Symbol("Strip director's comments"), false, true);
    EXPECT_EQ(Returns("return LanguageGetTextFromID('game', 5), LanguageGetTextFromID('game', 5, true)"),
              (Values{"\"[angry] Halt {steps forward}\"", "\"Halt\""}));
}

TEST_F(ScriptLanguageTest, ARecordsTableLeadsNowhereOnceItsDatabaseIsGone) {
    GameDatabase();
    EXPECT_EQ(Returns("record = LanguageGetResource('game', 5) return ValidateZ4Object(record)"), (Values{"true"}));
    mGame.Clear();
    mpApplication->mpObjCache->FlushCache();
    mpConsole->Clear();
    EXPECT_EQ(Returns("return ValidateZ4Object(record)"), (Values{"false"}));
    EXPECT_EQ(LinesAt(0), (std::vector<ConsoleLine>{
                              Error("test:1: Parameter at index 1 is not a valid Z4 object! (no script object)")}));
}

TEST_F(ScriptLanguageTest, ARecordTakesAnAnimationByItsNameAndTheDatabaseGainsNoRecords) {
    LanguageDatabase* database = GameDatabase();
    Returns("LanguageSetAnimationFile('game', 12, 'talk.anm') LanguageSetAnimationFile('game', 99, 'x.anm') "
            "LanguageDatabaseAdd('game', 'New line', 'a', 'b')");
    EXPECT_EQ(database->GetResource(12)->GetAnimation().GetObjectName(), "talk.anm");
    EXPECT_EQ(database->mLanguageResources.size(), 2u);
    EXPECT_EQ(Returns("return LanguageGetIDFromFile('game', 'talk.anm')"), (Values{"12"}));
}

TEST_F(ScriptLanguageTest, CreatingADatabaseWritesANewFileOnceAndRefusesAnExistingOne) {
    GameDatabase();
    ExpectCasesUpToLevel(
        {
            {"return LanguageCreateDatabase('game')",
             {"false"},
             {Error("LanguageDatabase \"game.langdb\" already exists!")}},
            {"return LanguageCreateDatabase('fresh')", {"true"}, {{0, "FileSystem", "Created \"fresh.langdb\"."}}},
            // Refused where it would be written, before the cache has looked for the new file.
            {"return LanguageCreateDatabase('fresh.txt')", {"false"}, {}},
            {"return LanguageCreateDatabase('../outside')",
             {"false"},
             {Error("test:1: LanguageCreateDatabase: \"../outside.langdb\": the path must be relative, without a "
                    "drive or \"..\"")}},
        },
        1);
    EXPECT_TRUE(std::filesystem::exists(mFolder / "user/Language/fresh.langdb"));
    // The new file is a database that loads, and nothing made it the game's.
    EXPECT_EQ(Returns("return LanguageGetTextFromID('fresh', 1), LanguageGetCurLanguage()"), (Values{"\"\"", "\"\""}));
}

// Choosing a database or a language writes the language library's own lines: only the scripts'
// errors are checked.
TEST_F(ScriptLanguageTest, TheGameDatabaseIsSetByScriptsAndNamesTheLanguage) {
    GameDatabase();
    const struct {
        const char* mSnippet;
        Values mReturns;
    } cases[] = {
        {"return LanguageGetCurLanguage(), LanguageGetDatabase()", {"\"\"", "nil"}},
        {"LanguageSetDatabase('nothing') return LanguageGetCurLanguage()", {"\"\""}},
        {"LanguageSetDatabase('game') return LanguageGetCurLanguage(1, 'x')", {"1", "\"x\"", "\"game\""}},
        {"return type(LanguageGetDatabase()), LanguageGetTextFromID(LanguageGetDatabase(), 12)",
         {"\"table\"", "\"Twelve\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mSnippet);
        EXPECT_EQ(Returns(c.mSnippet), c.mReturns);
    }
    EXPECT_EQ(Pref("Game Language Database"), "game.langdb");
    EXPECT_EQ(Pref("Game Language"), "game");
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(ScriptLanguageTest, TheGameLanguageIsStoredLowerCasedAndReportedByItsFolder) {
    EXPECT_EQ(Returns("LangSetCurLanguage('German') return LangGetCurLanguage('arg')"),
              (Values{"\"arg\"", "\"german\""}));
    EXPECT_EQ(Pref("Game Language"), "german");
    EXPECT_EQ(Returns("LangSetCurLanguage('Klingon') return LangGetCurLanguage()"), (Values{"\"english\""}));
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(ScriptLanguageTest, LocalizationsOpenAndCloseTheirFoldersAndKeepTheirLowerCasedNames) {
    ExpectCasesUpToLevel(
        {
            {"local t = LocalizationGetAll() return #t", {"0"}, {}},
            {"LocalizationSetEnabled('French', true) local t = LocalizationGetAll() return #t, t[1]",
             {"1", "\"french\""},
             {{1, "", "Failed to enable localization: \"french\""}}},
            {"LocalizationSetEnabled('German', true) local t = LocalizationGetAll() "
             "return LocalizationGetEnabled('german'), #t, t[1], t[2]",
             {"true", "2", "\"french\"", "\"german\""},
             {{1, "", "Failed to enable localization: \"french\""}, {1, "", "Enabled localization: \"german\""}}},
            {"return LocalizationGetEnabled('klingon'), LocalizationGetEnabled('french'), LocalizationGetEnabled()",
             {"false", "false", "false"},
             {}},
            {"LocalizationSetEnabled('german', false) local t = LocalizationGetAll() "
             "return LocalizationGetEnabled('german'), #t",
             {"false", "1"},
             {{1, "", "Failed to enable localization: \"french\""}}},
            {"LocalizationSetEnabled('German', true) local before = LocalizationGetEnabled('german') "
             "local a, b = LocalizationClearAll('a', 'b') "
             "return before, a, b, #LocalizationGetAll(), LocalizationGetEnabled('german')",
             {"true", "\"a\"", "\"b\"", "0", "false"},
             {{1, "", "Failed to enable localization: \"french\""}, {1, "", "Enabled localization: \"german\""}}},
            {"return LocalizationGetAll(1)", {"1", "table"}, {}},
        },
        1);
}

} // namespace
