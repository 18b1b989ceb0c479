// The host members of the system family: identity, build and machine, launching programs, the
// network status, the system overlay and the members that only other systems act on.
#include "ScriptFunctionFixture.h"

#include "app/GameEngine.h"
#include "language/LanguageDB.h"
#include "testsupport/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class ScriptHostTest : public ScriptFunctionFixture {
protected:
    ~ScriptHostTest() override {
        GameEngine::ResetServices();
        LanguageDB::SetCurrentProjectID(0);
    }
};

TEST_F(ScriptHostTest, TheGamesNamesAndIdsAreKeptAndTheFriendlyNameFallsBackToTheGameName) {
    ExpectCases({
        {"return GetProjectName(7)", {"7", "\"\""}, {}},
        {"GameSetName('Lighthouse') return GameGetFriendlyName()", {"\"Lighthouse\""}, {}},
        {"GameSetFriendlyName('The Keeper') return GameGetFriendlyName(), GameGetName()",
         {"\"The Keeper\"", "\"Lighthouse\""},
         {}},
        {"GameSetFriendlyName('') return GameGetFriendlyName()", {"\"Lighthouse\""}, {}},
        {"return select('#', GameSetSaveDataGameName('Keeper Saves')) + select('#', GameSetSaveDataComment('by us')) + "
         "select('#', GameSetPermitsManualSaves(true)) + select('#', ProjectSetID(41.9))",
         {"0"},
         {}},
    });
    EXPECT_EQ(std::string(GameEngine::GetSaveDataGameName()), "Keeper Saves");
    EXPECT_EQ(std::string(GameEngine::GetSaveDataComment()), "by us");
    EXPECT_EQ(LanguageDB::GetCurrentProjectID(), 41u);
    // A name past its buffer is cut, never written beyond it.
    Returns("GameSetSaveDataComment(string.rep('x', 100))");
    EXPECT_EQ(std::string(GameEngine::GetSaveDataComment()), std::string(GameEngine::kSaveDataCommentSize - 1, 'x'));
}

TEST_F(ScriptHostTest, TheBuildIsThePcEngineAndEveryOtherSystemOrToolAnswersFalse) {
    ExpectCases({
        {"return IsEnginePC()", {"true"}, {}},
        {"return IsEngineWii(), IsEngineXbox360(), IsEnginePS3(), IsEngineMac(), IsEngineIPhone()",
         {"false", "false", "false", "false", "false"},
         {}},
        {"return IsToolBuild(), IsRunningFromMaya(), IsEditorMode(), IsRunningFromCommandLine()",
         {"false", "false", "false", "false"},
         {}},
        {"return ActivateSystemHUD(), CanActivateSystemHUD(), SystemHUDSetBGTexture('missing.d3dtx')",
         {"false", "false"},
         {}},
        // Arguments of members that read none come back ahead of their results.
        {"return IsEngineMac('a', 2)", {"\"a\"", "2", "false"}, {}},
    });
}

TEST_F(ScriptHostTest, TheLanguageAndNationComeFromTheLocale) {
    struct Locale {
        const char* mpValue;
        std::vector<std::string> mReturns;
    };
    const Locale locales[] = {
        {"de_DE.UTF-8", {"\"German\"", "-1", "94"}},
        {"en_US", {"\"English\"", "-1", "244"}},
        {"fr_CA@euro", {"\"French\"", "-1", "39"}},
        {"ja", {"\"Japanese\"", "-1", "-1"}},
        {"C", {"nil", "-1", "-1"}},
        {"xx_ZZ", {"nil", "-1", "-1"}},
    };
    for (const Locale& locale : locales) {
        SCOPED_TRACE(locale.mpValue);
        ScopedEnvironment environment;
        environment.Set("LC_ALL", locale.mpValue);
        EXPECT_EQ(Returns("return GetUserSystemLanguage(), RegionGetGeo(), RegionGetLocale()"), locale.mReturns);
    }
}

TEST_F(ScriptHostTest, ExecuteStartsNothingAndAnswersMinusOneWithTheShellsTwoLines) {
    const std::vector<ConsoleLine> refused = {{0, "", "ShellExecute() Result: 5"},
                                              {0, "", "WINDOWS ERROR: (5) Access is denied."}};
    ExpectCases({
        {"return Execute('touch', 'executed', 'open', '.', 'SW_SHOW')", {"-1"}, refused},
        {"return Execute('notepad.exe')", {"-1"}, refused},
        {"return Execute()", {"-1"}, refused},
        // No tracking module is loaded: nothing is reported.
        {"return OvrelSendTracking('start', '1.0', true)", {}, {}},
    });
    EXPECT_FALSE(std::filesystem::exists("executed"));
}

TEST_F(ScriptHostTest, AUserBitPastSevenIsNeitherSetNorRead) {
    const uint32_t flags = GameEngine::GetResetCode();
    ExpectCases({
        {"SetResetUserBit(3, true) return GetResetUserBit(3), GetResetCode()", {"true", "1"}, {}},
        {"SetResetUserBit(9, true) return GetResetUserBit(9)", {"false"}, {}},
    });
    EXPECT_EQ(GameEngine::GetResetCode(), flags | (1u << 11));
}

TEST_F(ScriptHostTest, TheNetworkStatusStartsClearAndResetsToClear) {
    ExpectCases({
        {"return NetworkErrorOccurred(), NetworkGetLastErrorText()", {"false", "\"\""}, {}},
        {"NetworkResetErrorStatus() return NetworkErrorOccurred()", {"false"}, {}},
    });
}

TEST_F(ScriptHostTest, MembersForOtherSystemsChangeNothingAndKeepOrDropTheirArguments) {
    ExpectCases({
        {"return select('#', ScreenBurnInProtectionEnable(true)) + select('#', SetSystemInterruptionDelayTime(3)) + "
         "select('#', SystemInterruptionEnable(1)) + select('#', PointerEnable(true, 2)) + select('#', "
         "SendQueuedTaskNotifications(1))",
         {"0"},
         {}},
        {"return GetDateTimeWii(5)", {"\"\""}, {}},
        {"return SetSystemInterruptionDelayTimeToDefault(1, 'b')", {"1", "\"b\""}, {}},
        {"return GameMode('x'), EditorMode('x'), ResetSourceSafe('x'), SetSourceSafeNoToAll('x')",
         {"\"x\"", "\"x\"", "\"x\"", "\"x\""},
         {}},
        {"return OutlinerAddAgentScriptCommand(1), OutlinerAddSceneScriptCommand(2)", {"1", "2"}, {}},
    });
}

} // namespace
