#include "input/Gamepad.h"

#include "app/GameWindow.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "core/GameEngineCore.h"
#include "input/InputMapper.h"
#include "input/PlatformInputMapper.h"
#include "platform/GamepadSource.h"
#include "scene/Agent.h"
#include "scene/Selectable.h"

#include <algorithm>

namespace {

constexpr float kDefaultDeadZone = 9000.0f / 32767.0f;
constexpr float kCursorStep = 8.0f;
constexpr double kDoubleClickSeconds = 0.3499999940395355;
constexpr size_t kLeftTriggerByte = 64;
constexpr size_t kRightTriggerByte = 65;
// A device that keeps answering "input lost" is given up on for this poll rather than retried
// for ever.
constexpr int kMaxAcquireAttempts = 16;

struct PadButton {
    size_t mByte;
    int mPlatformCode;
};
constexpr PadButton kPadButtons[] = {
    {0, 0x1100},
    {1, 0x1101},
    {2, 0x1102},
    {3, 0x1103},
    {4, 0x1104},
    {5, 0x1105},
    {6, PlatformInputMapper::kXboxBack},
    {7, PlatformInputMapper::kXboxStart},
    {8, PlatformInputMapper::kXboxLeftStick},
    {9, PlatformInputMapper::kXboxRightStick},
    {kLeftTriggerByte, PlatformInputMapper::kXboxLeftTrigger},
    {kRightTriggerByte, PlatformInputMapper::kXboxRightTrigger},
};

struct GamepadGlobals {
    bool mbFound = false;
    bool mbXbox = false;
    bool mbAlternate = false;
    bool mbStickEvents = true;
    float mLeftDeadZone = kDefaultDeadZone;
    float mRightDeadZone = kDefaultDeadZone;
    Vector2 mCursor{640.0f, 480.0f};
    float mMinX = 0.0f, mMinY = 0.0f, mMaxX = 1280.0f, mMaxY = 960.0f;
    Vector2 mLastCursor{640.0f, 480.0f};
    Vector2 mLastLeft{0.0f, 0.0f};
    Vector2 mLastRight{0.0f, 0.0f};
    float mLastTrigger = 0.0f;
    GamepadState mRemembered;
    float mLastAPress = -1.0f;
};

GamepadGlobals& Pad() {
    static GamepadGlobals sGlobals;
    return sGlobals;
}

float ScaleAxis(int32_t axis) {
    const int32_t byte = std::clamp(axis, 0, 65535) >> 8;
    return (static_cast<float>(byte) / 255.0f - 0.5f) * 2.0f;
}

float ApplyDeadZone(float v, float d) {
    if (v > d)
        return (v - d) / (1.0f - d);
    if (v < -d)
        return (v + d) / (1.0f - d);
    return 0.0f;
}

const char* AcquireFailureName(GamepadResult result) {
    switch (result) {
    case GamepadResult::eInputLost:
        return "DIERR_INPUTLOST\n";
    case GamepadResult::eNotAcquired:
        return "DIERR_NOTACQUIRED\n";
    case GamepadResult::eNotInitialized:
        return "DIERR_NOTINITIALIZED\n";
    default:
        return nullptr;
    }
}

// Where the button events say the cursor is, and the agent under it.
struct CursorTarget {
    Vector2 mPosition;
    Agent* mpAgent = nullptr;
};

CursorTarget CurrentCursorTarget() {
    CursorTarget target;
    GameWindow* window = GameWindow::Get();
    if (window == nullptr)
        return target;
    const GamepadGlobals& pad = Pad();
    WindowPoint device = GameWindow::GetCursorDevicePos();
    if (!pad.mbStickEvents)
        device = {static_cast<int32_t>(pad.mCursor.x), static_cast<int32_t>(pad.mCursor.y)};
    target.mPosition =
        pad.mbStickEvents ? GameWindow::GetCursorPos() : GameWindow::DeviceToScreenPos(device.mX, device.mY);
    if (window->IsActive()) {
        if (Selectable* selectable = Selectable::FindAtScreenPos(device.mX, device.mY, true))
            target.mpAgent = selectable->mpAgent.Get();
    }
    return target;
}

bool HatUp(uint32_t hat) {
    return hat == 0 || hat == 4500 || hat == 31500;
}
bool HatDown(uint32_t hat) {
    return hat == 13500 || hat == 18000 || hat == 22500;
}
bool HatRight(uint32_t hat) {
    return hat == 4500 || hat == 9000 || hat == 13500;
}
bool HatLeft(uint32_t hat) {
    return hat == 22500 || hat == 27000 || hat == 31500;
}

void PollButtons(GamepadGlobals& pad, const GamepadState& state, float seconds) {
    for (const PadButton& button : kPadButtons) {
        const uint8_t now = state.mButtons[button.mByte];
        if (now == pad.mRemembered.mButtons[button.mByte])
            continue;
        const bool pressed = (now & GamepadState::kPressed) != 0;
        const int kind = pressed ? InputMapper::kEventDown : InputMapper::kEventUp;
        const CursorTarget target = CurrentCursorTarget();
        if (button.mPlatformCode == PlatformInputMapper::kXboxA && pressed) {
            if (static_cast<double>(seconds - pad.mLastAPress) <= kDoubleClickSeconds) {
                InputMapper::QueueEvent(InputMapper::kMouseDoubleLeftButton, InputMapper::kEventUp, target.mPosition.x,
                                        target.mPosition.y, target.mpAgent, -1);
                pad.mLastAPress = -1.0f;
                pad.mRemembered.mButtons[button.mByte] = now;
                continue;
            }
            pad.mLastAPress = seconds;
        }
        QueuePlatformEvent(button.mPlatformCode, kind, target.mPosition.x, target.mPosition.y, target.mpAgent, -1);
        pad.mRemembered.mButtons[button.mByte] = now;
    }
}

void PollHat(GamepadGlobals& pad, const GamepadState& state) {
    const uint32_t now = state.mHats[0];
    const uint32_t before = pad.mRemembered.mHats[0];
    if (now == before)
        return;
    struct Direction {
        bool (*mpTest)(uint32_t);
        int mPlatformCode;
    };
    static constexpr Direction kDirections[] = {{&HatUp, PlatformInputMapper::kXboxUp},
                                                {&HatDown, PlatformInputMapper::kXboxDown},
                                                {&HatRight, PlatformInputMapper::kXboxRight},
                                                {&HatLeft, PlatformInputMapper::kXboxLeft}};
    for (const Direction& direction : kDirections) {
        const bool set = direction.mpTest(now);
        if (set == direction.mpTest(before))
            continue;
        const CursorTarget target = CurrentCursorTarget();
        QueuePlatformEvent(direction.mPlatformCode, set ? InputMapper::kEventDown : InputMapper::kEventUp,
                           target.mPosition.x, target.mPosition.y, target.mpAgent, -1);
    }
    pad.mRemembered.mHats[0] = now;
}

} // namespace

bool IsGamepadFound() {
    return Pad().mbFound;
}

bool IsXboxJoystick() {
    return Pad().mbFound && Pad().mbXbox;
}

void InitGamepad() {
    GamepadGlobals& pad = Pad();
    if (pad.mbFound)
        return;
    GamepadSource& source = GamepadSource::Get();
    const std::vector<GamepadDeviceInfo> devices = source.EnumerateDevices();
    for (size_t i = 0; i < devices.size(); ++i) {
        const bool standard = devices[i].mType == GamepadDeviceType::eGamepad;
        if (!source.OpenDevice(i))
            continue;
        pad.mbXbox = standard;
        pad.mbAlternate = !standard;
        pad.mbFound = true;
        ConsoleLog(ConsoleLevel::kDetail, nullptr, "DirectInput - Found gamepad controller\n");
        return;
    }
}

void PollGamepad() {
    PollGamepadAt(GameEngineCore::GetTotalTime());
}

void PollGamepadAt(float seconds) {
    GamepadGlobals& pad = Pad();
    if (!pad.mbFound)
        return;
    GamepadSource& source = GamepadSource::Get();
    const GamepadResult polled = source.Poll();
    if (polled != GamepadResult::eOk) {
        if (const char* name = AcquireFailureName(polled))
            ConsoleLog(ConsoleLevel::kDetail, nullptr, "%s", name);
        GamepadResult acquired = source.Acquire();
        for (int attempt = 1; acquired == GamepadResult::eInputLost && attempt < kMaxAcquireAttempts; ++attempt)
            acquired = source.Acquire();
        // What changed meanwhile is the new starting point, not a change to report.
        source.GetState(&pad.mRemembered);
        return;
    }
    GamepadState state;
    if (!source.GetState(&state))
        return;

    Vector2 left{ScaleAxis(state.mAxes[0]), ScaleAxis(state.mAxes[1])};
    Vector2 right;
    float trigger = 0.0f;
    if (pad.mbAlternate) {
        right = {ScaleAxis(state.mAxes[2]), ScaleAxis(state.mAxes[5])};
    } else {
        right = {ScaleAxis(state.mAxes[3]), ScaleAxis(state.mAxes[4])};
        trigger = ScaleAxis(state.mAxes[2]) * -1.0f;
        state.mButtons[kLeftTriggerByte] = trigger < -0.5f ? GamepadState::kPressed : 0;
        state.mButtons[kRightTriggerByte] = trigger > 0.5f ? GamepadState::kPressed : 0;
    }
    left = {ApplyDeadZone(left.x, pad.mLeftDeadZone), ApplyDeadZone(left.y, pad.mLeftDeadZone)};
    right = {ApplyDeadZone(right.x, pad.mRightDeadZone), ApplyDeadZone(right.y, pad.mRightDeadZone)};

    if (trigger != pad.mLastTrigger) {
        InputMapper::QueueEvent(InputMapper::kTriggerMove, InputMapper::kEventDown, trigger, 0.0f, nullptr, -1);
        pad.mLastTrigger = trigger;
    }
    if (pad.mbStickEvents) {
        if (left.x != pad.mLastLeft.x || left.y != pad.mLastLeft.y) {
            InputMapper::QueueEvent(InputMapper::kLeftStickMove, InputMapper::kEventDown, left.x, -left.y, nullptr, -1);
            pad.mLastLeft = left;
        }
        if (right.x != pad.mLastRight.x || right.y != pad.mLastRight.y) {
            InputMapper::QueueEvent(InputMapper::kRightStickMove, InputMapper::kEventDown, right.x, -right.y, nullptr,
                                    -1);
            pad.mLastRight = right;
        }
    } else {
        pad.mCursor.x = std::min(std::max(pad.mCursor.x + left.x * kCursorStep, pad.mMinX), pad.mMaxX);
        pad.mCursor.y = std::min(std::max(pad.mCursor.y + left.y * kCursorStep, pad.mMinY), pad.mMaxY);
        if (pad.mCursor.x != pad.mLastCursor.x || pad.mCursor.y != pad.mLastCursor.y) {
            pad.mLastCursor = pad.mCursor;
            InputMapper::QueueEvent(InputMapper::kMouseMove, InputMapper::kEventDown, pad.mCursor.x, pad.mCursor.y,
                                    nullptr, -1);
        }
    }
    PollButtons(pad, state, seconds);
    PollHat(pad, state);
}

void EnableJoystick(bool enable) {
    Pad().mbStickEvents = enable;
}

bool IsJoystickEnabled() {
    return Pad().mbStickEvents;
}

void SetJoystickDeadZones(float left, float right) {
    Pad().mLeftDeadZone = std::clamp(left, 0.0f, 1.0f);
    Pad().mRightDeadZone = std::clamp(right, 0.0f, 1.0f);
}

void SetJoystickCursorLimits(float minX, float minY, float maxX, float maxY) {
    GamepadGlobals& pad = Pad();
    pad.mMinX = minX;
    pad.mMinY = minY;
    pad.mMaxX = maxX;
    pad.mMaxY = maxY;
}

Vector2 GetJoystickCursorPos() {
    return Pad().mCursor;
}

void SetJoystickCursorPos(float x, float y) {
    Pad().mCursor = {x, y};
}

void ResetGamepad() {
    Pad() = GamepadGlobals();
}
