#include "input/Gamepad.h"
#include "input/InputMapper.h"
#include "input/PlatformInputMapper.h"
#include "platform/GamepadSource.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An event as the tests compare it: code, kind, x, y.
struct PadEvent {
    int mKey;
    int mType;
    float mX;
    float mY;
    bool operator==(const PadEvent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PadEvent& e) {
    return out << "(0x" << std::hex << e.mKey << std::dec << ", " << e.mType << ", " << e.mX << ", " << e.mY << ")";
}

// A fake pad installed as the source, game input on, the platform table built.
class GamepadTest : public testing::Test {
protected:
    GamepadTest() {
        ResetGamepad();
        InputMapper::ResetState();
        InputMapper::SetGameInputActive(true);
        PlatformInputMapper::Initialize();
        GamepadSource::Set(&mSource);
    }
    ~GamepadTest() override {
        GamepadSource::Set(nullptr);
        ResetGamepad();
        InputMapper::ResetState();
        InputMapper::SetGameInputActive(false);
        PlatformInputMapper::Release();
    }

    // A pad of the standard layout, chosen and through its first (failing) poll.
    void StartPad(GamepadDeviceType type = GamepadDeviceType::eGamepad) {
        mSource.AddDevice("Pad", type);
        InitGamepad();
        PollGamepadAt(0.0f);
        // The resting trigger is not quite 0 on the 0..255 scale: its one move goes out now.
        PollGamepadAt(0.0f);
        InputMapper::ResetState();
        mConsole.Clear();
    }

    // The events one poll queues (and the queue emptied).
    std::vector<PadEvent> Poll(float seconds) {
        PollGamepadAt(seconds);
        std::vector<PadEvent> events;
        for (const InputMapper::RawEvent& e : InputMapper::GetQueuedEvents())
            events.push_back({e.mKey, e.mType, e.mX, e.mY});
        InputMapper::ResetState();
        return events;
    }

    // Codes and kinds only.
    std::vector<std::pair<int, int>> PollCodes(float seconds) {
        std::vector<std::pair<int, int>> codes;
        for (const PadEvent& e : Poll(seconds))
            codes.emplace_back(e.mKey, e.mType);
        return codes;
    }

    FakeGamepadSource mSource;
    ConsoleRecorder mConsole;
};

using Codes = std::vector<std::pair<int, int>>;

TEST_F(GamepadTest, FirstPollLogsNotAcquiredAcquiresAndRefillsTheRememberedStateWithoutEvents) {
    mSource.AddDevice("Pad", GamepadDeviceType::eGamepad);
    InitGamepad();
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{{2, "", "DirectInput - Found gamepad controller"}}));
    mConsole.Clear();
    // The hat rests centred, while the remembered state starts at 0 (north): without the
    // refill the next poll would send a D-pad up release.
    EXPECT_EQ(Poll(0.0f), std::vector<PadEvent>{});
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{{2, "", "DIERR_NOTACQUIRED"}}));
    EXPECT_TRUE(mSource.IsAcquired());
    // No D-pad release: only the resting trigger's value (127 on the 0..255 scale).
    EXPECT_EQ(Poll(0.1f), (std::vector<PadEvent>{{0x402, 0, -((127 / 255.0f) - 0.5f) * 2.0f, 0.0f}}));
    EXPECT_EQ(Poll(0.2f), std::vector<PadEvent>{});
}

TEST_F(GamepadTest, ChangesWhileTheDeviceWasLostAreTheNewStartingPoint) {
    StartPad();
    mSource.LoseDevice();
    mSource.State().mButtons[0] = GamepadState::kPressed;
    EXPECT_EQ(Poll(1.0f), std::vector<PadEvent>{});
    EXPECT_EQ(mConsole.Lines(), (std::vector<ConsoleLine>{{2, "", "DIERR_INPUTLOST"}}));
    EXPECT_EQ(Poll(1.1f), std::vector<PadEvent>{});
    mSource.State().mButtons[0] = 0;
    EXPECT_EQ(PollCodes(1.2f), (Codes{{0x200, 1}, {0x300, 1}}));
}

TEST_F(GamepadTest, DeviceThatStaysLostIsRetriedABoundedNumberOfTimes) {
    StartPad();
    mSource.LoseDevice();
    mSource.SetAcquireLostCount(1000000);
    const int before = mSource.GetAcquireCalls();
    EXPECT_EQ(Poll(1.0f), std::vector<PadEvent>{});
    EXPECT_LE(mSource.GetAcquireCalls() - before, 16);
    EXPECT_FALSE(mSource.IsAcquired());
}

TEST_F(GamepadTest, SticksSendScaledDeadZonedValuesWithYUpPositive) {
    StartPad();
    struct StickCase {
        int mAxis;
        int32_t mValue;
        std::vector<PadEvent> mEvents;
    };
    const float half = (((49151 >> 8) / 255.0f - 0.5f) * 2.0f - 9000.0f / 32767.0f) / (1.0f - 9000.0f / 32767.0f);
    const std::vector<StickCase> cases = {
        {0, 65535, {{0x400, 0, 1.0f, 0.0f}}},
        {0, 32767, {{0x400, 0, 0.0f, 0.0f}}},
        {0, 40000, {}}, // inside the dead zone
        {0, 32767, {}},
        {1, 0, {{0x400, 0, 0.0f, 1.0f}}},
        {1, 32767, {{0x400, 0, 0.0f, 0.0f}}},
        {3, 49151, {{0x401, 0, half, 0.0f}}},
        {4, 65535, {{0x401, 0, half, -1.0f}}},
    };
    float seconds = 1.0f;
    for (const StickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.mAxis << " = " << c.mValue);
        mSource.State().mAxes[static_cast<size_t>(c.mAxis)] = c.mValue;
        EXPECT_EQ(Poll(seconds += 0.1f), c.mEvents);
    }
}

TEST_F(GamepadTest, LeftTriggerPastHalfPressesButtonEightAndReleasesIt) {
    StartPad();
    mSource.State().mAxes[2] = 49151; // trigger -0.5 exactly: moved, not pressed
    EXPECT_EQ(Poll(1.0f), (std::vector<PadEvent>{{0x402, 0, -((49151 >> 8) / 255.0f - 0.5f) * 2.0f, 0.0f}}));
    mSource.State().mAxes[2] = 65535;
    EXPECT_EQ(PollCodes(1.1f), (Codes{{0x402, 0}, {0x208, 0}}));
    mSource.State().mAxes[2] = 0; // past the other half: right trigger
    EXPECT_EQ(PollCodes(1.2f), (Codes{{0x402, 0}, {0x208, 1}, {0x209, 0}}));
    mSource.State().mAxes[2] = 32767;
    EXPECT_EQ(PollCodes(1.3f), (Codes{{0x402, 0}, {0x209, 1}}));
}

TEST_F(GamepadTest, SecondAPressWithinTheIntervalIsOneDoubleClickAndItsReleaseOnlyUps) {
    StartPad();
    struct PressCase {
        float mSeconds;
        bool mDown;
        Codes mCodes;
    };
    const std::vector<PressCase> cases = {
        {1.0f, true, {{0x200, 0}, {0x300, 0}}},
        {1.1f, false, {{0x200, 1}, {0x300, 1}}},
        {1.3f, true, {{0x304, 1}}},
        {1.4f, false, {{0x200, 1}, {0x300, 1}}},
        // A third quick press starts a new pair.
        {1.5f, true, {{0x200, 0}, {0x300, 0}}},
        {1.6f, false, {{0x200, 1}, {0x300, 1}}},
        // Beyond 0.35 s: a single press again.
        {2.0f, true, {{0x200, 0}, {0x300, 0}}},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.mSeconds);
        mSource.State().mButtons[0] = c.mDown ? GamepadState::kPressed : 0;
        EXPECT_EQ(PollCodes(c.mSeconds), c.mCodes);
    }
}

TEST_F(GamepadTest, ButtonsBecomeTheirPlatformTableCodes) {
    StartPad();
    const std::vector<std::pair<size_t, Codes>> cases = {
        {1, {{0x201, 0}, {0x301, 0}}},
        {2, {{0x202, 0}}},
        {5, {{0x205, 0}}},
        {6, {{0x206, 0}}},
        {7, {{0x207, 0}}},
        {9, {{0x20B, 0}}},
    };
    for (const auto& [byte, codes] : cases) {
        mSource.State().mButtons[byte] = GamepadState::kPressed;
        EXPECT_EQ(PollCodes(1.0f), codes) << byte;
    }
    mSource.State().mButtons[10] = GamepadState::kPressed; // not a pad button
    EXPECT_EQ(PollCodes(1.0f), Codes{});
}

TEST_F(GamepadTest, HatChangesSendOnlyTheDirectionsThatChanged) {
    StartPad();
    const std::vector<std::pair<uint32_t, Codes>> cases = {
        {0, {{0x20C, 0}}},
        {4500, {{0x20E, 0}}},
        {9000, {{0x20C, 1}}},
        {18000, {{0x20D, 0}, {0x20E, 1}}},
        {22500, {{0x20F, 0}}},
        {GamepadState::kHatCentred, {{0x20D, 1}, {0x20F, 1}}},
        {31500, {{0x20C, 0}, {0x20F, 0}}},
        {1234, {{0x20C, 1}, {0x20F, 1}}},
    };
    for (const auto& [hat, codes] : cases) {
        mSource.State().mHats[0] = hat;
        EXPECT_EQ(PollCodes(1.0f), codes) << hat;
    }
}

TEST_F(GamepadTest, WithStickEventsOffTheLeftStickSteersTheVirtualCursorWithinItsLimits) {
    StartPad();
    EnableJoystick(false);
    SetJoystickCursorPos(12.0f, 480.0f);
    mSource.State().mAxes[0] = 0; // fully left
    EXPECT_EQ(Poll(1.0f), (std::vector<PadEvent>{{0x310, 0, 4.0f, 480.0f}}));
    EXPECT_EQ(Poll(1.1f), (std::vector<PadEvent>{{0x310, 0, 0.0f, 480.0f}}));
    EXPECT_EQ(Poll(1.2f), std::vector<PadEvent>{});
    EXPECT_EQ(GetJoystickCursorPos().x, 0.0f);
    SetJoystickCursorLimits(100.0f, 100.0f, 200.0f, 200.0f);
    EXPECT_EQ(Poll(1.3f), (std::vector<PadEvent>{{0x310, 0, 100.0f, 200.0f}}));
}

TEST_F(GamepadTest, ChooserTakesTheFirstDeviceAndLaysOutByTypeAlone) {
    mSource.AddDevice("Some Joystick", GamepadDeviceType::eJoystick);
    mSource.AddDevice("Some Pad", GamepadDeviceType::eGamepad);
    InitGamepad();
    EXPECT_TRUE(IsGamepadFound());
    EXPECT_FALSE(IsXboxJoystick());
    EXPECT_EQ(mSource.GetOpenedIndex(), 0);
    PollGamepadAt(0.0f);
    PollGamepadAt(0.0f);
    // Alternate layout: the right stick on Z and Rz, no trigger.
    mSource.State().mAxes[2] = 65535;
    EXPECT_EQ(PollCodes(1.0f), (Codes{{0x401, 0}}));
}

TEST_F(GamepadTest, WithoutADeviceNothingIsFoundAndPollingDoesNothing) {
    InitGamepad();
    EXPECT_FALSE(IsGamepadFound());
    EXPECT_FALSE(IsXboxJoystick());
    EXPECT_EQ(Poll(1.0f), std::vector<PadEvent>{});
    EXPECT_EQ(mConsole.Lines(), std::vector<ConsoleLine>{});
}

TEST_F(GamepadTest, WhileGameInputIsOffEventsAreDroppedButTheStateIsRemembered) {
    StartPad();
    InputMapper::SetGameInputActive(false);
    mSource.State().mButtons[0] = GamepadState::kPressed;
    EXPECT_EQ(Poll(1.0f), std::vector<PadEvent>{});
    InputMapper::SetGameInputActive(true);
    EXPECT_EQ(Poll(1.1f), std::vector<PadEvent>{});
}

TEST_F(GamepadTest, DeadZonesAreKeptWithinZeroAndOne) {
    StartPad();
    SetJoystickDeadZones(-1.0f, 2.0f);
    mSource.State().mAxes[0] = 40000;
    mSource.State().mAxes[3] = 65535;
    const std::vector<PadEvent> events = Poll(1.0f);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].mKey, 0x400);
    EXPECT_EQ(events[0].mX, ((40000 >> 8) / 255.0f - 0.5f) * 2.0f);
}

} // namespace
