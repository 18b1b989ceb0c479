// The achievement bridge over a scripted client: start, the once-only attempt, callbacks,
// unlocks, stores, resets and shut-down.
#include "services/SteamAchievement.h"

#include "app/AppHooks.h"
#include "app/Platform_PC.h"
#include "services/ServicesHooks.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ScriptedSteamClient.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using SteamAchieve::CCallbackBase;
using SteamAchieve::UserAchievementStored_t;
using SteamAchieve::UserStatsReceived_t;
using SteamAchieve::UserStatsStored_t;

constexpr std::uint64_t kGameID = 0x345678; // the low 24 bits of 0x12345678

UserStatsReceived_t Received(std::uint64_t gameID, std::int32_t result) {
    UserStatsReceived_t callback;
    callback.mGameID = gameID;
    callback.mResult = result;
    return callback;
}

UserStatsStored_t Stored(std::uint64_t gameID, std::int32_t result) {
    UserStatsStored_t callback;
    callback.mGameID = gameID;
    callback.mResult = result;
    return callback;
}

using Calls = std::vector<std::string>;

class SteamAchievementTest : public testing::Test {
protected:
    SteamAchievementTest() { SetSteamClient(&mClient); }
    ~SteamAchievementTest() override { SetSteamClient(nullptr); }

    // Started and brought up, with the statistics received; the calls so far are dropped.
    void StartInitialised() {
        SteamRequestStart();
        SteamUpdate();
        mClient.Post(Received(kGameID, SteamAchieve::kResultOK));
        SteamUpdate();
        mClient.Take();
    }

    ConsoleRecorder mConsole;
    ScriptedSteamClient mClient;
};

TEST_F(SteamAchievementTest, WithoutAStartRequestTheFrameStepTouchesNothing) {
    SteamUpdate();
    SteamUpdate();
    EXPECT_EQ(mClient.Take(), Calls{});
    EXPECT_EQ(SteamGetBridge(), nullptr);
    EXPECT_FALSE(SteamUnlockAchievement("ACH_WIN_ONE_GAME"));
    EXPECT_FALSE(SteamResetStats(true));
    EXPECT_TRUE(mConsole.Lines().empty());
    SteamShutdown(); // nothing was started: nothing to shut down
    EXPECT_EQ(mClient.Take(), Calls{});
}

TEST_F(SteamAchievementTest, AClientThatIsNotRunningIsTriedOnceAndNeverAgain) {
    for (bool useDefaultClient : {false, true}) {
        SCOPED_TRACE(useDefaultClient ? "the engine's own client" : "a client that is down");
        mClient.mbRunning = false;
        SetSteamClient(useDefaultClient ? nullptr : &mClient);
        mConsole.Clear();
        SteamRequestStart();
        SteamUpdate();
        SteamRequestStart(); // a second request after the failed attempt
        SteamUpdate();
        SteamUpdate();
        EXPECT_EQ(mClient.Take(), (useDefaultClient ? Calls{} : Calls{"Init"}));
        EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{{3, "", "Steam not running. "}}));
        EXPECT_EQ(SteamGetBridge(), nullptr);
        EXPECT_FALSE(SteamUnlockAchievement("ACH_WIN_ONE_GAME"));
        EXPECT_FALSE(SteamResetStats(false));
        SteamShutdown();
        SteamRequestStart();
        SteamUpdate();
        EXPECT_EQ(mClient.Take(), Calls{}) << "shut-down after a failure does not retry either";
    }
}

TEST_F(SteamAchievementTest, TheBridgeRegistersItsThreeCallbacksAndTakesTheLowBitsOfTheAppId) {
    SteamRequestStart();
    SteamUpdate();
    SteamAchieve::SteamAchievement* bridge = SteamGetBridge();
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->mGameID, kGameID);
    EXPECT_EQ(bridge->mAppID, kGameID);
    EXPECT_FALSE(bridge->mbInitialized);
    EXPECT_FALSE(bridge->mbStorePending);
    ASSERT_EQ(bridge->mNumAchievements, 1);
    EXPECT_EQ(bridge->mAchievements[0].mID, 0);
    EXPECT_STREQ(bridge->mAchievements[0].mpAPIName, "ACH_WIN_ONE_GAME");
    EXPECT_STREQ(bridge->mAchievements[0].mName, "Winner");
    EXPECT_FALSE(bridge->mAchievements[0].mbAchieved);

    const std::map<int, int> sizes = {{1101, 24}, {1102, 16}, {1103, 152}};
    ASSERT_EQ(mClient.mRegistered.size(), 3u);
    for (const auto& [id, binder] : mClient.mRegistered) {
        SCOPED_TRACE(id);
        EXPECT_EQ(binder->mCallbackID, id);
        EXPECT_EQ(binder->mFlags, CCallbackBase::kFlagRegistered);
        EXPECT_EQ(binder->GetCallbackSizeBytes(), sizes.at(id));
    }
    // Brought up once, statistics asked for once, callbacks pumped in every frame.
    EXPECT_EQ(mClient.Take(), (Calls{"Init", "RequestCurrentStats"}));
    SteamUpdate();
    EXPECT_EQ(mClient.Take(), Calls{});
}

TEST_F(SteamAchievementTest, StatisticsAreAskedForOnlyFromALoggedOnUserWithBothInterfaces) {
    struct Case {
        const char* mName;
        bool mbHasUser;
        bool mbHasStats;
        bool mbLoggedOn;
        bool mbRequests;
    };
    const Case cases[] = {
        {"logged on", true, true, true, true},
        {"not logged on", true, true, false, false},
        {"no user", false, true, true, false},
        {"no statistics", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        mClient.mbHasUser = c.mbHasUser;
        mClient.mbHasStats = c.mbHasStats;
        mClient.mbLoggedOn = c.mbLoggedOn;
        SetSteamClient(&mClient); // starts over, shutting the last case's client down
        mClient.Take();
        SteamRequestStart();
        SteamUpdate();
        EXPECT_EQ(mClient.Take(), (c.mbRequests ? Calls{"Init", "RequestCurrentStats"} : Calls{"Init"}));
        ASSERT_NE(SteamGetBridge(), nullptr);
        EXPECT_EQ(SteamGetBridge()->RequestStats(), c.mbRequests);
        mClient.Take();
        // A stray stats callback cannot make a bridge without statistics unlock anything.
        mClient.Post(Received(kGameID, SteamAchieve::kResultOK));
        SteamUpdate();
        EXPECT_EQ(SteamUnlockAchievement("ACH_WIN_ONE_GAME"), c.mbHasStats);
        mClient.Take();
    }
}

TEST_F(SteamAchievementTest, OnlyASuccessfulStatsCallbackOfThisGameInitialisesTheBridge) {
    SteamRequestStart();
    SteamUpdate();
    mClient.Take();
    EXPECT_FALSE(SteamUnlockAchievement("ACH_WIN_ONE_GAME")) << "before any statistics";
    SteamUpdate();
    EXPECT_EQ(mClient.Take(), Calls{}) << "a refused unlock sets nothing and stores nothing";

    const UserStatsReceived_t ignored[] = {
        Received(0x12345678, SteamAchieve::kResultOK), // the whole app id is not the game id
        Received(kGameID + 1, SteamAchieve::kResultOK),
        Received(kGameID, 2),
        Received(kGameID, SteamAchieve::kResultInvalidParam),
    };
    for (const UserStatsReceived_t& callback : ignored) {
        SCOPED_TRACE(callback.mResult);
        mClient.Post(callback);
        SteamUpdate();
        EXPECT_FALSE(SteamGetBridge()->mbInitialized);
        EXPECT_EQ(mClient.Take(), Calls{});
    }

    mClient.Post(Received(kGameID, SteamAchieve::kResultOK));
    SteamUpdate();
    EXPECT_TRUE(SteamGetBridge()->mbInitialized);
    EXPECT_TRUE(SteamGetBridge()->mAchievements[0].mbAchieved);
    EXPECT_EQ(mClient.Take(), Calls{"GetAchievement ACH_WIN_ONE_GAME"});
}

TEST_F(SteamAchievementTest, AnUnlockIsStoredInTheNextFrameAndARefusedStoreIsRetriedEachFrame) {
    StartInitialised();
    mClient.mbStoreAccepted = false;
    EXPECT_TRUE(SteamUnlockAchievement("ACH_WIN_ONE_GAME"));
    EXPECT_EQ(mClient.Take(), Calls{"SetAchievement ACH_WIN_ONE_GAME"});
    EXPECT_TRUE(SteamGetBridge()->mbStorePending);
    SteamUpdate();
    SteamUpdate();
    EXPECT_EQ(mClient.Take(), (Calls{"StoreStats", "StoreStats"}));
    mClient.mbStoreAccepted = true;
    SteamUpdate();
    SteamUpdate();
    EXPECT_EQ(mClient.Take(), Calls{"StoreStats"});
    EXPECT_FALSE(SteamGetBridge()->mbStorePending);
}

TEST_F(SteamAchievementTest, AStoreRevertedByTheClientReadsEveryAchievementAgain) {
    struct Case {
        UserStatsStored_t mCallback;
        Calls mCalls;
    };
    const Case cases[] = {
        {Stored(kGameID, SteamAchieve::kResultInvalidParam), {"GetAchievement ACH_WIN_ONE_GAME"}},
        {Stored(kGameID, SteamAchieve::kResultOK), {}},
        {Stored(kGameID + 1, SteamAchieve::kResultInvalidParam), {}},
    };
    StartInitialised();
    bool achieved = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mCallback.mResult);
        mClient.mbAchieved = !mClient.mbAchieved;
        if (!c.mCalls.empty())
            achieved = mClient.mbAchieved;
        mClient.Post(c.mCallback);
        SteamUpdate();
        EXPECT_EQ(mClient.Take(), c.mCalls);
        EXPECT_EQ(SteamGetBridge()->mAchievements[0].mbAchieved, achieved);
    }
    // The achievement-stored callback is taken and changes nothing.
    UserAchievementStored_t achievementStored;
    achievementStored.mGameID = kGameID;
    mClient.Post(achievementStored);
    SteamUpdate();
    EXPECT_EQ(mClient.Take(), Calls{});
}

TEST_F(SteamAchievementTest, AResetAnswersTheClientOnceTheStatisticsHaveArrived) {
    SteamRequestStart();
    SteamUpdate();
    mClient.Take();
    EXPECT_FALSE(SteamResetStats(true));
    EXPECT_EQ(mClient.Take(), Calls{});

    StartInitialised();
    EXPECT_TRUE(SteamResetStats(true));
    mClient.mbResetAnswer = false;
    EXPECT_FALSE(SteamResetStats(false));
    EXPECT_EQ(mClient.Take(), (Calls{"ResetAllStats true", "ResetAllStats false"}));
    EXPECT_TRUE(SteamGetBridge()->mAchievements[0].mbAchieved) << "the table stays";
}

TEST_F(SteamAchievementTest, ShutDownUnregistersShutsTheClientDownAndAnotherStartBringsItUpAgain) {
    StartInitialised();
    SteamShutdown();
    EXPECT_EQ(SteamGetBridge(), nullptr);
    EXPECT_TRUE(mClient.mRegistered.empty());
    EXPECT_EQ(mClient.Take(), Calls{"Shutdown"});
    EXPECT_FALSE(SteamUnlockAchievement("ACH_WIN_ONE_GAME"));
    SteamUpdate();
    EXPECT_EQ(mClient.Take(), Calls{}) << "the start request went with the shut-down";

    // An engine restart: the platform is made again and the boot script asks again.
    SteamRequestStart();
    SteamUpdate();
    EXPECT_EQ(mClient.Take(), (Calls{"Init", "RequestCurrentStats"}));
    EXPECT_EQ(mClient.mRegistered.size(), 3u);
}

TEST_F(SteamAchievementTest, ThePlatformReachesTheBridgeThroughTheServicesHooks) {
    const AppHooks installed = GetAppHooks();
    InstallServicesHooks();
    {
        Platform_PC platform;
        EXPECT_FALSE(platform.UnlockAchievement("ACH_WIN_ONE_GAME"));
        platform.StartExternalPlatforms();
        SteamUpdate();
        mClient.Post(Received(kGameID, SteamAchieve::kResultOK));
        SteamUpdate();
        mClient.Take();
        EXPECT_TRUE(platform.UnlockAchievement("ACH_WIN_ONE_GAME"));
        platform.ResetStatsAndAchievements(true);
        EXPECT_EQ(mClient.Take(), (Calls{"SetAchievement ACH_WIN_ONE_GAME", "ResetAllStats true"}));
    }
    // The platform's end shuts the bridge down.
    EXPECT_EQ(SteamGetBridge(), nullptr);
    EXPECT_EQ(mClient.Take(), Calls{"Shutdown"});
    SetAppHooks(installed);
}

} // namespace
