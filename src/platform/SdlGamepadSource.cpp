#include "platform/SdlGamepadSource.h"

#include "platform/SdlLibrary.h"

#include <algorithm>

namespace {

int32_t SdlAxisToState(int32_t value) {
    return std::clamp(value + 32768, 0, 65535);
}

// Hundredths of a degree clockwise from north for up, right, down, left flags.
uint32_t HatFromDirections(bool up, bool right, bool down, bool left) {
    if (up && right)
        return 4500;
    if (right && down)
        return 13500;
    if (down && left)
        return 22500;
    if (left && up)
        return 31500;
    if (up)
        return 0;
    if (right)
        return 9000;
    if (down)
        return 18000;
    if (left)
        return 27000;
    return GamepadState::kHatCentred;
}

} // namespace

SdlGamepadSource::~SdlGamepadSource() {
    CloseDevice();
    if (mbOpen)
        Sdl().QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlGamepadSource::Open(std::string* error) {
    if (mbOpen)
        return true;
    const SdlLibrary* sdl = SdlLibrary::Load(error);
    if (sdl == nullptr)
        return false;
    if (sdl->InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        if (error != nullptr)
            *error = sdl->GetError();
        return false;
    }
    mbOpen = true;
    return true;
}

std::vector<GamepadDeviceInfo> SdlGamepadSource::EnumerateDevices() {
    std::vector<GamepadDeviceInfo> devices;
    if (!mbOpen)
        return devices;
    const int count = Sdl().NumJoysticks();
    for (int i = 0; i < count; ++i) {
        GamepadDeviceInfo info;
        const char* name = Sdl().JoystickNameForIndex(i);
        info.mName = name != nullptr ? name : "";
        info.mType = Sdl().IsGameController(i) ? GamepadDeviceType::eGamepad : GamepadDeviceType::eJoystick;
        devices.push_back(std::move(info));
    }
    return devices;
}

bool SdlGamepadSource::OpenDevice(size_t index) {
    if (!mbOpen || index >= static_cast<size_t>(Sdl().NumJoysticks()))
        return false;
    CloseDevice();
    const int sdlIndex = static_cast<int>(index);
    if (Sdl().IsGameController(sdlIndex))
        mpController = Sdl().GameControllerOpen(sdlIndex);
    else
        mpJoystick = Sdl().JoystickOpen(sdlIndex);
    mbAcquired = false;
    return mpController != nullptr || mpJoystick != nullptr;
}

void SdlGamepadSource::CloseDevice() {
    if (mpController != nullptr)
        Sdl().GameControllerClose(mpController);
    if (mpJoystick != nullptr)
        Sdl().JoystickClose(mpJoystick);
    mpController = nullptr;
    mpJoystick = nullptr;
    mbAcquired = false;
}

bool SdlGamepadSource::IsAttached() const {
    if (mpController != nullptr)
        return Sdl().GameControllerGetAttached(mpController) == SDL_TRUE;
    return mpJoystick != nullptr && Sdl().JoystickGetAttached(mpJoystick) == SDL_TRUE;
}

GamepadResult SdlGamepadSource::Poll() {
    if (mpController == nullptr && mpJoystick == nullptr)
        return GamepadResult::eNotInitialized;
    if (!IsAttached()) {
        mbAcquired = false;
        return GamepadResult::eInputLost;
    }
    if (!mbAcquired)
        return GamepadResult::eNotAcquired;
    if (mpController != nullptr)
        Sdl().GameControllerUpdate();
    else
        Sdl().JoystickUpdate();
    return GamepadResult::eOk;
}

GamepadResult SdlGamepadSource::Acquire() {
    if (mpController == nullptr && mpJoystick == nullptr)
        return GamepadResult::eNotInitialized;
    // A pulled-out device cannot be acquired: a plain failure, so the caller does not retry.
    if (!IsAttached())
        return GamepadResult::eFailed;
    mbAcquired = true;
    return GamepadResult::eOk;
}

bool SdlGamepadSource::GetState(GamepadState* state) {
    if (state == nullptr || !mbAcquired || !IsAttached())
        return false;
    GamepadState read;
    read.mHats.fill(GamepadState::kHatCentred);
    if (mpController != nullptr) {
        SDL_GameController* pad = mpController;
        auto axis = [pad](SDL_GameControllerAxis a) {
            return static_cast<int32_t>(Sdl().GameControllerGetAxis(pad, a));
        };
        auto button = [pad](SDL_GameControllerButton b) { return Sdl().GameControllerGetButton(pad, b) != 0; };
        read.mAxes[0] = SdlAxisToState(axis(SDL_CONTROLLER_AXIS_LEFTX));
        read.mAxes[1] = SdlAxisToState(axis(SDL_CONTROLLER_AXIS_LEFTY));
        // Both triggers share Z: the left one raises it, the right one lowers it.
        const int32_t left = std::max(0, axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        const int32_t right = std::max(0, axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        read.mAxes[2] = std::clamp(GamepadState::kAxisCentre + left - right, 0, 65535);
        read.mAxes[3] = SdlAxisToState(axis(SDL_CONTROLLER_AXIS_RIGHTX));
        read.mAxes[4] = SdlAxisToState(axis(SDL_CONTROLLER_AXIS_RIGHTY));
        read.mAxes[5] = GamepadState::kAxisCentre;
        static constexpr SDL_GameControllerButton kButtons[] = {SDL_CONTROLLER_BUTTON_A,
                                                                SDL_CONTROLLER_BUTTON_B,
                                                                SDL_CONTROLLER_BUTTON_X,
                                                                SDL_CONTROLLER_BUTTON_Y,
                                                                SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                                                                SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                                                                SDL_CONTROLLER_BUTTON_BACK,
                                                                SDL_CONTROLLER_BUTTON_START,
                                                                SDL_CONTROLLER_BUTTON_LEFTSTICK,
                                                                SDL_CONTROLLER_BUTTON_RIGHTSTICK};
        for (size_t i = 0; i < std::size(kButtons); ++i)
            read.mButtons[i] = button(kButtons[i]) ? GamepadState::kPressed : 0;
        read.mHats[0] =
            HatFromDirections(button(SDL_CONTROLLER_BUTTON_DPAD_UP), button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
                              button(SDL_CONTROLLER_BUTTON_DPAD_DOWN), button(SDL_CONTROLLER_BUTTON_DPAD_LEFT));
    } else {
        const int axes = std::min(Sdl().JoystickNumAxes(mpJoystick), 6);
        read.mAxes.fill(GamepadState::kAxisCentre);
        for (int i = 0; i < axes; ++i)
            read.mAxes[static_cast<size_t>(i)] = SdlAxisToState(Sdl().JoystickGetAxis(mpJoystick, i));
        const int buttons = std::min(Sdl().JoystickNumButtons(mpJoystick), 128);
        for (int i = 0; i < buttons; ++i)
            read.mButtons[static_cast<size_t>(i)] =
                Sdl().JoystickGetButton(mpJoystick, i) != 0 ? GamepadState::kPressed : 0;
        if (Sdl().JoystickNumHats(mpJoystick) > 0) {
            const uint8_t hat = Sdl().JoystickGetHat(mpJoystick, 0);
            read.mHats[0] = HatFromDirections((hat & SDL_HAT_UP) != 0, (hat & SDL_HAT_RIGHT) != 0,
                                              (hat & SDL_HAT_DOWN) != 0, (hat & SDL_HAT_LEFT) != 0);
        }
    }
    *state = read;
    return true;
}
