#pragma once

#include "platform/GamepadSource.h"

#include <string>

struct _SDL_GameController;
struct _SDL_Joystick;

// The game-controller source on SDL2's joystick and game-controller interfaces. A device SDL
// knows the layout of (a game controller) is a pad: its sticks, triggers, D-pad and face buttons
// are laid out as the engine's standard pad reads them (left trigger raises Z, right trigger
// lowers it; bytes 0 to 9: A, B, X, Y, left and right shoulder, back, start, left and right stick
// press; the D-pad as hat 0). Any other joystick gives its first six axes, its buttons and its
// first hat as they are. Open first; while it is not open it has no devices. Main thread only.
class SdlGamepadSource final : public GamepadSource {
public:
    SdlGamepadSource() = default;
    ~SdlGamepadSource() override;
    SdlGamepadSource(const SdlGamepadSource&) = delete;
    SdlGamepadSource& operator=(const SdlGamepadSource&) = delete;

    // Starts SDL's game-controller support; false, with SDL's reason in *error, when it cannot.
    bool Open(std::string* error);
    bool IsOpen() const { return mbOpen; }

    std::vector<GamepadDeviceInfo> EnumerateDevices() override;
    bool OpenDevice(size_t index) override;
    GamepadResult Poll() override;
    GamepadResult Acquire() override;
    bool GetState(GamepadState* state) override;

private:
    void CloseDevice();
    bool IsAttached() const;

    bool mbOpen = false;
    bool mbAcquired = false;
    _SDL_GameController* mpController = nullptr;
    _SDL_Joystick* mpJoystick = nullptr;
};
