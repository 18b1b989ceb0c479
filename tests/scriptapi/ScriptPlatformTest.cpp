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

} // namespace
