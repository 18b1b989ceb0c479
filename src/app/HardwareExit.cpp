#include "app/HardwareExit.h"

#include "app/Platform.h"

namespace {

// Live for the whole process, requests and suspensions included: a restart keeps them.
GameEngine::HardwareExitReset gResetExit;
GameEngine::HardwareExitPower gPowerExit;
GameEngine::HardwareExitChannel gChannelExit;
GameEngine::HardwareExitDataScreen gDataScreenExit;
GameEngine::HardwareExitManual gManualExit;

} // namespace

bool GameEngine::HardwareExit::Prepare() {
    mbPrepared = true;
    return true;
}

int32_t GameEngine::HardwareExit::Enable(bool enable) {
    const int32_t step = enable ? 1 : -1;
    mEnableCount += step;
    return step;
}

bool GameEngine::HardwareExit::Poll(bool force) {
    if (mbBusy || !IsExitRequested() || (!force && !CanExit()))
        return false;
    mbBusy = true;
    if (IsPrepared() || Prepare()) {
        mbBusy = false;
        PerformExit();
    }
    // A preparation that failed would stay busy; Prepare never fails here.
    mbBusy = false;
    return true;
}

void GameEngine::HardwareExitReset::PerformExit() {
    mbRequested = false;
    if (Platform* platform = GetPlatform())
        platform->RequestRestart();
    else
        GameEngine::RequestRestart();
}

GameEngine::HardwareExit* GameEngine::GetHardwareExit() {
    return &gResetExit;
}

GameEngine::HardwareExit* GameEngine::GetPowerExit() {
    return &gPowerExit;
}

GameEngine::HardwareExit* GameEngine::GetChannelExit() {
    return &gChannelExit;
}

GameEngine::HardwareExit* GameEngine::GetDataScreenExit() {
    return &gDataScreenExit;
}

GameEngine::HardwareExit* GameEngine::GetManualExit() {
    return &gManualExit;
}

void GameEngine::PollHardwareExits(bool force) {
    if (!gResetExit.Poll(force))
        gPowerExit.Poll(force);
}

void GameEngine::CollectPolledExits(std::set<HardwareExit*>& exits) {
    exits.clear();
    exits.insert(&gResetExit);
    exits.insert(&gPowerExit);
}
