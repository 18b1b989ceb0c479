// The achievement bridge in the engine cycle: the scripts' start request, the frame step that
// brings the online service's client up, the platform's end that shuts it down, and a restart.
#include "services/SteamAchievement.h"
#include "startup/Startup.h"
#include "testsupport/EngineCycleFixture.h"
#include "testsupport/ScriptedSteamClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class AchievementStepTest : public EngineCycleFixture {
protected:
    void InstallStartup() override { Startup::InstallAll(); }
    void TearDown() override {
        EngineCycleFixture::TearDown();
        SetSteamClient(nullptr);
    }
    ScriptedSteamClient mClient;
};

using Calls = std::vector<std::string>;

TEST_F(AchievementStepTest, EachBootsRequestBringsTheClientUpOnceAndTheEngineEndShutsItDown) {
    struct Case {
        const char* mName;
        bool mbRunning;
        Calls mCalls;
    };
    const Case cases[] = {
        // The restart destroys the platform, which shuts the client down; the second boot's
        // request brings it up again.
        {"a running client",
         true,
         {"Init", "RequestCurrentStats", "Shutdown", "Init", "RequestCurrentStats", "Shutdown"}},
        // Tried once for the process: the second boot's request is not retried.
        {"no client running", false, {"Init"}},
    };
    Write("_boot.lua", "StartExternalPlatforms()\n"
                       "StartExternalPlatforms()\n"
                       "WriteAchievement('ACH_WIN_ONE_GAME')\n"
                       "if GetResetUserBit(0) then\n"
                       "  EngineQuit()\n"
                       "else\n"
                       "  SetResetUserBit(0, true)\n"
                       "  ResetSystemHardware()\n"
                       "end\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        mClient.mbRunning = c.mbRunning;
        SetSteamClient(&mClient);
        GameEngine::ClearResetUserBits();
        mLog.clear();
        EXPECT_EQ(GameEngine::Main(Options(100)), GameEngine::kExitQuit) << mLog;
        EXPECT_EQ(mClient.Take(), c.mCalls);
        EXPECT_TRUE(mClient.mRegistered.empty());
    }
}

} // namespace
