#pragma once

#include "AppStartup.h"
#include "testsupport/EngineFixture.h"

// The engine cycle as far as app reaches: the rows of the engine step table that the libraries
// above app fill stay empty (the start-up suite runs the cycle with them).
class AppEngineFixture : public EngineFixture {
protected:
    void InstallStartup() override { InstallAppStartup(); }
};
