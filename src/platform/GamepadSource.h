#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One game controller's state in the form the engine's pad code reads: six axes X, Y, Z, Rx,
// Ry, Rz and two sliders in 0..65535 (centre 32767), four hats in hundredths of a degree
// clockwise from north (kHatCentred when centred), and 128 button bytes whose bit 0x80 means
// pressed.
struct GamepadState {
    static constexpr uint32_t kHatCentred = 0xFFFFFFFFu;
    static constexpr uint8_t kPressed = 0x80;
    static constexpr int32_t kAxisCentre = 32767;

    std::array<int32_t, 6> mAxes{};
    std::array<int32_t, 2> mSliders{};
    std::array<uint32_t, 4> mHats{};
    std::array<uint8_t, 128> mButtons{};
};

// What a poll or an acquisition answers; the failures keep the old interface's names in the
// log lines the pad code writes.
enum class GamepadResult : int { eOk, eInputLost, eNotAcquired, eNotInitialized, eFailed };

// A device kind: a pad with the standard layout (two sticks, two triggers, a D-pad and the face
// buttons), or any other joystick.
enum class GamepadDeviceType : int { eGamepad, eJoystick };

struct GamepadDeviceInfo {
    std::string mName;
    GamepadDeviceType mType = GamepadDeviceType::eJoystick;
};

// The game-controller source the engine reads its one pad from. A device is chosen from the
// list once and opened; it is then polled each input step. A freshly opened device is not
// acquired: its first poll answers eNotAcquired until Acquire is called. The headless source
// (the default) has no devices. Main thread only.
class GamepadSource {
public:
    virtual ~GamepadSource() = default;

    // The installed source, or a headless one with no devices that lives as long as the process.
    static GamepadSource& Get();
    // Installs a source; null restores the headless one. The caller keeps ownership.
    static void Set(GamepadSource* source);

    virtual std::vector<GamepadDeviceInfo> EnumerateDevices() { return {}; }
    // Opens the device of that list index; false when it cannot be opened.
    virtual bool OpenDevice(size_t /*index*/) { return false; }
    virtual GamepadResult Poll() { return GamepadResult::eNotInitialized; }
    virtual GamepadResult Acquire() { return GamepadResult::eNotInitialized; }
    // The device's state now; false, *state unchanged, when it cannot be read.
    virtual bool GetState(GamepadState* /*state*/) { return false; }
};

// A source for tests: devices and states are set by hand. It keeps the acquisition rule: a
// poll before Acquire, or after LoseDevice, fails (eNotAcquired, eInputLost) and counts.
class FakeGamepadSource final : public GamepadSource {
public:
    // A state at rest: axes centred, hats centred, no button pressed.
    static GamepadState RestingState();

    void AddDevice(const std::string& name, GamepadDeviceType type) { mDevices.push_back({name, type}); }
    // The device's state as the next reads see it.
    void SetState(const GamepadState& state) { mState = state; }
    GamepadState& State() { return mState; }
    // The next poll answers eInputLost and the device needs acquiring again.
    void LoseDevice() {
        mbAcquired = false;
        mbLost = true;
    }
    // Answers of the next acquisitions: this many eInputLost before success.
    void SetAcquireLostCount(int count) { mAcquireLostCount = count; }

    int GetOpenedIndex() const { return mOpened; }
    bool IsAcquired() const { return mbAcquired; }
    int GetAcquireCalls() const { return mAcquireCalls; }

    std::vector<GamepadDeviceInfo> EnumerateDevices() override { return mDevices; }
    bool OpenDevice(size_t index) override;
    GamepadResult Poll() override;
    GamepadResult Acquire() override;
    bool GetState(GamepadState* state) override;

private:
    std::vector<GamepadDeviceInfo> mDevices;
    GamepadState mState = RestingState();
    int mOpened = -1;
    bool mbAcquired = false;
    bool mbLost = false;
    int mAcquireLostCount = 0;
    int mAcquireCalls = 0;
};
