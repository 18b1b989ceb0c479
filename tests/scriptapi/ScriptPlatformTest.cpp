// The achievement members of the platform families, over a scripted online-service client.
#include "scriptapi/ScriptApi.h"

#include "ScriptFunctionFixture.h"
#include "app/AppHooks.h"
#include "app/Platform.h"
#include "services/ServicesHooks.h"
#include "testsupport/ScriptedSteamClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ScriptPlatformTest : public ScriptFunctionFixture {
protected:
    ScriptPlatformTest() : mInstalled(GetAppHooks()) {
        InstallServicesHooks();
        SetSteamClient(&mClient);
        Platform::Create();
    }
    ~ScriptPlatformTest() override {
        Platform::Destroy();
        SetSteamClient(nullptr);
        SetAppHooks(mInstalled);
    }

    const AppHooks mInstalled;
    ScriptedSteamClient mClient;
};

TEST_F(ScriptPlatformTest, AchievementsReachTheClientOnlyOnceItIsStartedAndHasTheStatistics) {
    using Calls = std::vector<std::string>;
    ExpectCases({{"WriteAchievement('ACH_WIN_ONE_GAME')", {}, {}}, {"StartExternalPlatforms()", {}, {}}});
    EXPECT_EQ(mClient.Take(), Calls{}) << "nothing before the frame step";
    SteamUpdate();
    SteamAchieve::UserStatsReceived_t received;
    received.mGameID = mClient.mAppID & 0xFFFFFF;
    received.mResult = SteamAchieve::kResultOK;
    mClient.Post(received);
    SteamUpdate();
    mClient.Take();

    ExpectCases({
        {"return WriteAchievement('ACH_WIN_ONE_GAME')", {}, {}},
        {"PlatformUnlockAchievement('ACH_OTHER')", {}, {}},
        {"PlatformUnlockAchievement({})", {}, {}},
        {"PlatformUnlockAchievement()", {}, {}},
        {"PlatformResetStatsAndAchievements(true)", {}, {}},
        {"PlatformResetStatsAndAchievements()", {}, {}},
    });
    EXPECT_EQ(mClient.Take(), (Calls{"SetAchievement ACH_WIN_ONE_GAME", "SetAchievement ACH_OTHER",
                                     "ResetAllStats true", "ResetAllStats false"}));
}

TEST_F(ScriptPlatformTest, JoystickSwitchIsAPlatformServiceFunction) {
    ExpectCases({
        {"return InputIsJoystickEnabled()", {"true"}, {}},
        {"InputEnableJoystick(false) local off = InputIsJoystickEnabled() InputEnableJoystick(true) return off",
         {"false"},
         {}},
        {"InputSetJoystickDeadzone(0.2)", {}, {}},
    });
}

TEST_F(ScriptPlatformTest, OnlineServicesAnswerForASignedInOnlineUserWithNothingToShow) {
    ExpectCases({
        {"return IsUserSignedIn(), IsStorageSelected(), GetPrefsLoaded(), IsUserOnline(), "
         "PlatformIsUserSpaceAvailable()",
         {"true", "true", "true", "true", "true"},
         {}},
        {"return GetConnectionStatus(), GetCurrentUserXUID()", {"\"Connected\"", "\"\""}, {}},
        {"return IsSaveGameCorrupt(), IsSystemUIShowing(), GameRelaunched(), ShowSystemMessageUI()",
         {"false", "false", "false", "false"},
         {}},
        {"return GetStats(), GetStatsMeta(), GetProfile(), GetFriends()", {"nil", "nil", "nil", "nil"}, {}},
        {"UpdateProfileAndWait() return GetProfile()", {"nil"}, {}},
        // Members that read no argument hand theirs back; the others drop them.
        {"return GetConnectionStatus('a')", {"\"a\"", "\"Connected\""}, {}},
        {"return UpdateStatsAndWait(1), UpdateAchievementsAndWait(2), UpdateProfileAndWait(3)", {"1", "2", "3"}, {}},
        {"return select('#', UpdateFriendsAndWait(1, 2)) + select('#', UpdateStatInt64(1, '2', 'kills', 3)) + "
         "select('#', SetMessagesWhileLoading(true)) + select('#', SetContentName('x')) + select('#', "
         "SetContentSize(4)) + select('#', StorageDeviceErrorOnRemoval(1)) + select('#', "
         "ShowStorageDeviceSelectionUI()) + select('#', ShowGamerCardUI(1)) + select('#', ShowSignInUI(1)) + "
         "select('#', SetNotifyPositionUI(1)) + select('#', WriteGamerPicture(1))",
         {"0"},
         {}},
        {"return IsRunningFromPack()", {"false"}, {}},
    });
}

TEST_F(ScriptPlatformTest, MembersThatWaitOnOtherSystemsReturnAtOnceWithTheirResults) {
    ExpectCases({
        {"return PlatformGetAchievements(1, 2)", {"nil"}, {}},
        {"return GetAchievements()", {"nil"}, {}},
        {"return select('#', PlatformOpenAchivementUI(1)) + select('#', ShowAchievementsUI(1))", {"0"}, {}},
        {"return select('#', PlatformRequestSignIn(true)) + select('#', StartPlayingGame(1)) + select('#', "
         "StopPlayingGame(1))",
         {"0"},
         {}},
        {"return select('#', PlatformSetUserContext('k', 'v')) + select('#', SetRichPresenceGameState('menu')) + "
         "select('#', PlatformOpenStore('dlc')) + select('#', ShowMarketplaceUI('dlc', 2))",
         {"0"},
         {}},
    });
    // Inside a script thread too: the thread runs on past the call.
    ExpectCases({{"ThreadStart(function() PlatformGetAchievements() StartPlayingGame() ShowAchievementsUI() "
                  "passed = true end) return passed",
                  {"true"},
                  {}}});
}

} // namespace
