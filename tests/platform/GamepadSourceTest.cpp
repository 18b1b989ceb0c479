#include "platform/GamepadSource.h"
#include "platform/SdlGamepadSource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FakeGamepadSource, OpenedDeviceAnswersNotAcquiredUntilAcquiredAndLostAfterLoss) {
    FakeGamepadSource source;
    GamepadState state;
    EXPECT_EQ(source.Poll(), GamepadResult::eNotInitialized);
    EXPECT_FALSE(source.OpenDevice(0));
    source.AddDevice("Pad", GamepadDeviceType::eGamepad);
    ASSERT_TRUE(source.OpenDevice(0));
    EXPECT_EQ(source.Poll(), GamepadResult::eNotAcquired);
    EXPECT_FALSE(source.GetState(&state));
    EXPECT_EQ(source.Acquire(), GamepadResult::eOk);
    EXPECT_EQ(source.Poll(), GamepadResult::eOk);
    ASSERT_TRUE(source.GetState(&state));
    EXPECT_EQ(state.mHats[0], GamepadState::kHatCentred);
    EXPECT_EQ(state.mAxes[0], GamepadState::kAxisCentre);
    source.LoseDevice();
    EXPECT_EQ(source.Poll(), GamepadResult::eInputLost);
    source.SetAcquireLostCount(1);
    EXPECT_EQ(source.Acquire(), GamepadResult::eInputLost);
    EXPECT_EQ(source.Acquire(), GamepadResult::eOk);
    EXPECT_EQ(source.Poll(), GamepadResult::eOk);
}

TEST(GamepadSource, HeadlessSourceHasNoDevicesAndInstalledSourceReplacesIt) {
    EXPECT_TRUE(GamepadSource::Get().EnumerateDevices().empty());
    EXPECT_EQ(GamepadSource::Get().Poll(), GamepadResult::eNotInitialized);
    FakeGamepadSource fake;
    fake.AddDevice("Pad", GamepadDeviceType::eJoystick);
    GamepadSource::Set(&fake);
    EXPECT_EQ(GamepadSource::Get().EnumerateDevices().size(), 1u);
    GamepadSource::Set(nullptr);
    EXPECT_TRUE(GamepadSource::Get().EnumerateDevices().empty());
}

TEST(SdlGamepadSource, WithoutAnOpenedDeviceNothingIsReadAndOutOfRangeIndicesAreRefused) {
    SdlGamepadSource source;
    std::string error;
    if (!source.Open(&error))
        GTEST_SKIP() << "no SDL2 game-controller support: " << error;
    const size_t count = source.EnumerateDevices().size();
    EXPECT_FALSE(source.OpenDevice(count));
    EXPECT_EQ(source.Poll(), GamepadResult::eNotInitialized);
    EXPECT_EQ(source.Acquire(), GamepadResult::eNotInitialized);
    GamepadState state;
    EXPECT_FALSE(source.GetState(&state));
}

} // namespace
