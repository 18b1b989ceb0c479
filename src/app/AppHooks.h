#pragma once

// What app asks of the start-up layer above it. Each hook is set by the Install<Lib>Hooks() of
// the library named beside it, through SetAppHooks. Main thread only.
struct AppHooks {
    // startup: registers every library's types, lowest library first. GameEngine::Initialize
    // calls it at every start of an engine cycle, since shut-down may free every description;
    // without it the engine does not start.
    void (*mpRegisterEngineTypes)() = nullptr;

    // Each hook by name with whether it is set, for the start-up check.
    template <class Visit> void ForEach(Visit&& visit) const {
        visit("mpRegisterEngineTypes", mpRegisterEngineTypes != nullptr);
    }
};
static_assert(sizeof(AppHooks) == 1 * sizeof(void (*)()), "a new hook needs its line in ForEach");

const AppHooks& GetAppHooks();
// Replaces every hook at once: an installer copies GetAppHooks(), sets its own and passes it
// back. Install<Lib>Hooks() only (tests excepted).
void SetAppHooks(const AppHooks& hooks);

// What app answers for the libraries below it:
// - message boxes (platform) are written to the engine console, at level 0 without a channel,
//   as "caption: text" (the console's writer puts them on standard error); without a console
//   they stay headless boxes on standard error;
// - assertion reports (CoreHooks::mpReportAssert) go to the platform object's ReportAssert.
void InstallAppHooks();
