#pragma once

class MetaClassDescription;

// What core asks of the libraries above it. Each hook is set by the Install<Lib>Hooks() of the
// library named beside it, through SetCoreHooks; start-up (src/startup) calls those installers.
// Null means that library has not installed it: each caller says what it does then.
//
// Set on the main thread while no job worker runs; read from any thread.
struct CoreHooks {
    // meta: the description of TextBuffer::Line that console listeners receive with each line
    // (null without it).
    MetaClassDescription* (*mpGetConsoleLineDescription)() = nullptr;
    // app (the platform object): whether the system pauses the game; a true
    // answer makes the frame timer's delta 0. Null: never paused.
    bool (*mpIsSystemPaused)() = nullptr;
    // app (the platform object): receives assertion reports (title, value,
    // value, message) and gives the platform's answer. Null: the report goes to the platform
    // debug output and the answer is 0.
    int (*mpReportAssert)(const char* title, int value1, int value2, const char* message) = nullptr;

    // Each hook by name with whether it is set, for the start-up check.
    template <class Visit> void ForEach(Visit&& visit) const {
        visit("mpGetConsoleLineDescription", mpGetConsoleLineDescription != nullptr);
        visit("mpIsSystemPaused", mpIsSystemPaused != nullptr);
        visit("mpReportAssert", mpReportAssert != nullptr);
    }
};
static_assert(sizeof(CoreHooks) == 3 * sizeof(void (*)()), "a new hook needs its line in ForEach");

const CoreHooks& GetCoreHooks();
// Replaces every hook at once: an installer copies GetCoreHooks(), sets its own and passes it
// back. Install<Lib>Hooks() only (tests excepted).
void SetCoreHooks(const CoreHooks& hooks);
