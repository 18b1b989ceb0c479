// Process-wide state of the engine that outlives its cycles: the executable's path and the
// restart flag.
#include "app/GameEngine.h"

#include <atomic>
#include <string>

namespace {
std::string gExecutablePath;
std::atomic<bool> gbRestartRequested{false};
} // namespace

void GameEngine::SetExecutablePath(const char* path) {
    gExecutablePath = path != nullptr ? path : "";
}

const char* GameEngine::GetExecutablePath() {
    return gExecutablePath.c_str();
}

void GameEngine::RequestRestart() {
    gbRestartRequested.store(true);
}

bool GameEngine::IsRestartRequested() {
    return gbRestartRequested.load();
}

void GameEngine::ClearRestartRequest() {
    gbRestartRequested.store(false);
}

bool GameEngine::IsRunningFromCommandLine() {
    return false;
}
