#include "platform/GamepadSource.h"

namespace {

GamepadSource*& InstalledGamepadSource() {
    static GamepadSource* sSource = nullptr;
    return sSource;
}

} // namespace

GamepadSource& GamepadSource::Get() {
    static GamepadSource sHeadless;
    GamepadSource* installed = InstalledGamepadSource();
    return installed != nullptr ? *installed : sHeadless;
}

void GamepadSource::Set(GamepadSource* source) {
    InstalledGamepadSource() = source;
}

GamepadState FakeGamepadSource::RestingState() {
    GamepadState state;
    state.mAxes.fill(GamepadState::kAxisCentre);
    state.mSliders.fill(0);
    state.mHats.fill(GamepadState::kHatCentred);
    return state;
}

bool FakeGamepadSource::OpenDevice(size_t index) {
    if (index >= mDevices.size())
        return false;
    mOpened = static_cast<int>(index);
    mbAcquired = false;
    return true;
}

GamepadResult FakeGamepadSource::Poll() {
    if (mOpened < 0)
        return GamepadResult::eNotInitialized;
    if (mbLost)
        return GamepadResult::eInputLost;
    return mbAcquired ? GamepadResult::eOk : GamepadResult::eNotAcquired;
}

GamepadResult FakeGamepadSource::Acquire() {
    ++mAcquireCalls;
    if (mOpened < 0)
        return GamepadResult::eNotInitialized;
    if (mAcquireLostCount > 0) {
        --mAcquireLostCount;
        return GamepadResult::eInputLost;
    }
    mbLost = false;
    mbAcquired = true;
    return GamepadResult::eOk;
}

bool FakeGamepadSource::GetState(GamepadState* state) {
    if (state == nullptr || mOpened < 0 || !mbAcquired)
        return false;
    *state = mState;
    return true;
}
