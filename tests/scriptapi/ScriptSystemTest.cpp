// The system family's functions that the engine cycle answers, called from scripts.
#include "scriptapi/ScriptApi.h"

#include "app/HardwareExit.h"
#include "platform/WindowSystem.h"
#include "platform/WindowsConstants.h"
#include "testsupport/ScriptFixture.h"

#include <gtest/gtest.h>

namespace {

class ScriptSystemTest : public ScriptFixture {
protected:
    ScriptSystemTest() {
        RegisterScriptFunctions();
        Init();
    }
    ~ScriptSystemTest() override {
        GameEngine::ResetServices();
        GameEngine::ClearRestartRequest();
        for (GameEngine::HardwareExit* exit :
             {GameEngine::GetHardwareExit(), GameEngine::GetPowerExit(), GameEngine::GetChannelExit(),
              GameEngine::GetDataScreenExit(), GameEngine::GetManualExit()}) {
            while (exit->GetEnableCount() < 1)
                exit->Enable(true);
            exit->Poll(true);
        }
        GameEngine::ClearRestartRequest();
        WindowSystem::Get().GetQueue().Clear();
    }
};

TEST_F(ScriptSystemTest, RegisteringTwiceAddsNoEntry) {
    RegisterScriptFunctions();
    Init();
    EXPECT_EQ(LinesOn("ScriptError"), std::vector<std::string>{});
    EXPECT_EQ(Eval("type(EngineQuit)"), "function");
}

TEST_F(ScriptSystemTest, EngineQuitPostsTheQuitMessageAndTheScriptGoesOn) {
    WindowSystem::Get().GetQueue().Clear();
    EXPECT_EQ(Run("EngineQuit() after = true"), "");
    EXPECT_EQ(Eval("after"), "true");
    WindowMessage message;
    ASSERT_TRUE(WindowSystem::Get().PeekMessage(&message, true));
    EXPECT_EQ(message.mMessage, Win32::kWmQuit);
}

TEST_F(ScriptSystemTest, TheFriendlyNameFallsBackToTheGameName) {
    EXPECT_EQ(Run("GameSetName('Lighthouse')"), "");
    EXPECT_EQ(Eval("GameGetName() .. '|' .. GameGetFriendlyName()"), "Lighthouse|Lighthouse");
    EXPECT_EQ(Run("GameSetFriendlyName('The Keeper')"), "");
    EXPECT_EQ(Eval("GameGetFriendlyName()"), "The Keeper");
    // A missing argument is an empty text.
    EXPECT_EQ(Run("GameSetFriendlyName()"), "");
    EXPECT_EQ(Eval("GameGetFriendlyName()"), "Lighthouse");
}

TEST_F(ScriptSystemTest, ResetUserBitsAndTheResetCodeAsScriptsSeeThem) {
    EXPECT_EQ(Eval("GetResetCode()"), "1");
    EXPECT_EQ(Run("SetResetUserBit(3, true) SetResetUserBit(8, true) SetResetUserBit(2.9, true)"), "");
    EXPECT_EQ(Eval("tostring(GetResetUserBit(3)) .. tostring(GetResetUserBit(2)) .. tostring(GetResetUserBit(8))"),
              "truetruefalse");
    EXPECT_EQ(GameEngine::GetResetCode(), GameEngine::kInitialFlags | (1u << 11) | (1u << 10));
    GameEngine::SetResetCode(0x40, true);
    EXPECT_EQ(Eval("GetResetCode()"), "3");
}

TEST_F(ScriptSystemTest, ResetSystemHardwareSetsTheReasonAndTheNextPollRestarts) {
    EXPECT_EQ(Run("ResetSystemHardware()"), "");
    EXPECT_EQ(GameEngine::GetResetCode() & GameEngine::kResetReasonMask, GameEngine::kResetReasonReset);
    EXPECT_EQ(Eval("GetResetCode()"), "2");
    EXPECT_FALSE(GameEngine::IsRestartRequested());
    GameEngine::PollHardwareExits(false);
    EXPECT_TRUE(GameEngine::IsRestartRequested());
}

TEST_F(ScriptSystemTest, SuspendedSystemExitsHoldAResetUntilEverySuspensionIsUndone) {
    EXPECT_EQ(Run("SuspendSystemExits(true) SuspendSystemExits(true) ResetSystemHardware()"), "");
    GameEngine::PollHardwareExits(false);
    EXPECT_FALSE(GameEngine::IsRestartRequested());
    EXPECT_EQ(Run("SuspendSystemExits(false)"), "");
    GameEngine::PollHardwareExits(false);
    EXPECT_FALSE(GameEngine::IsRestartRequested());
    EXPECT_FALSE(GameEngine::GetManualExit()->IsEnabled());
    EXPECT_EQ(Run("SuspendSystemExits(false)"), "");
    GameEngine::PollHardwareExits(false);
    EXPECT_TRUE(GameEngine::IsRestartRequested());
    EXPECT_TRUE(GameEngine::GetDataScreenExit()->IsEnabled());
}

} // namespace
