#pragma once

// What rendercounters asks of the libraries above it. Each hook is set by the Install<Lib>Hooks()
// of the library named beside it, through SetRenderCountersHooks; start-up (src/startup) calls
// those installers. Main thread only.
struct RenderCountersHooks {
    // resources: called by RenderCounters::BeginRenderFrame after the number is raised; the
    // object cache advances its loading call from it. Null calls nothing.
    void (*mpRenderStart)() = nullptr;

    // Each hook by name with whether it is set, for the start-up check.
    template <class Visit> void ForEach(Visit&& visit) const { visit("mpRenderStart", mpRenderStart != nullptr); }
};
static_assert(sizeof(RenderCountersHooks) == 1 * sizeof(void (*)()), "a new hook needs its line in ForEach");

const RenderCountersHooks& GetRenderCountersHooks();
// Replaces every hook at once: an installer copies GetRenderCountersHooks(), sets its own and
// passes it back. Install<Lib>Hooks() only (tests excepted).
void SetRenderCountersHooks(const RenderCountersHooks& hooks);
