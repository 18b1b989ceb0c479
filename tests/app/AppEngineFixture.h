#pragma once

#include "AppStartup.h"
#include "testsupport/EngineCycleFixture.h"

// The engine cycle as far as app reaches: the rows of the engine step table that the libraries
// above app fill stay empty (the start-up suite runs the cycle with them).
class AppEngineFixture : public EngineCycleFixture {
protected:
    void InstallStartup() override { InstallAppStartup(); }
};
