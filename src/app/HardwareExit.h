#pragma once

#include "app/GameEngine.h"

#include <cstdint>

// One way of leaving the game for a system function: reset, power, channel, data screen,
// manual. An exit is requested, then performed by a poll while it is enabled (or by a forced
// poll). Enable counts nest: the exit is enabled while its count is 1 or more, so two
// suspensions need two resumptions; a request made while suspended waits for the first poll after
// the last resumption. Here only the reset exit does something: it asks the platform for an
// engine restart. Main thread only.
class GameEngine::HardwareExit {
public:
    HardwareExit() = default;
    virtual ~HardwareExit() = default;
    HardwareExit(const HardwareExit&) = delete;
    HardwareExit& operator=(const HardwareExit&) = delete;

    virtual void RequestExit() { mbRequested = true; }
    virtual bool IsExitRequested() { return mbRequested; }
    virtual void PerformExit() {}
    virtual bool IsPrepared() { return mbPrepared; }
    virtual bool Prepare();
    virtual bool CanExit() { return IsEnabled(); }
    // Raises (true) or lowers the enable count; the step, +1 or -1.
    virtual int32_t Enable(bool enable);
    virtual bool IsEnabled() { return mEnableCount >= 1; }
    // False when busy, not requested, or (without force) not able to exit. Otherwise performs the
    // exit once prepared and answers true.
    virtual bool Poll(bool force);
    virtual bool IsExitPending() { return mbRequested && CanExit(); }

    int32_t GetEnableCount() const { return mEnableCount; }

protected:
    int32_t mEnableCount = 1;
    bool mbPrepared = false;
    bool mbRequested = false;
    bool mbBusy = false;
};

// Performing it clears the request and asks the platform for a restart (the restart flag of
// GameEngine); without a platform object the restart flag is set directly.
class GameEngine::HardwareExitReset final : public GameEngine::HardwareExit {
public:
    void PerformExit() override;
};

// No system function to leave for here: performing them does nothing.
class GameEngine::HardwareExitPower final : public GameEngine::HardwareExit {};
class GameEngine::HardwareExitChannel final : public GameEngine::HardwareExit {};
class GameEngine::HardwareExitDataScreen final : public GameEngine::HardwareExit {};
class GameEngine::HardwareExitManual final : public GameEngine::HardwareExit {};
