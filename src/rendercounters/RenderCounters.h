#pragma once

#include <cstdint>

// The renderer's process-wide counters and switches, kept apart from the device so that the
// layers below the renderer (the object cache) can read them: the render frame number, the
// render delay, the rendering switch, the video memory that render resources hold, whether
// loading updates run yet. RenderCountersHooks::mpRenderStart is called when a frame's rendering
// starts.
//
// Render resources add and take back their bytes in the video-memory figure as their size
// changes. Main thread only.
class RenderCounters {
public:
    // Raised by one when a frame's rendering starts (and once more by a scene switch and the
    // cache's shut-down). Records drawn in the current render frame carry this number.
    static std::int32_t GetRenderFrameNumber();
    // The render start of a frame: the frame number + 1, then RenderCountersHooks::mpRenderStart.
    static void BeginRenderFrame();
    // + 1 without calling the hook, so that nothing counts as drawn in the current frame.
    static void RaiseRenderFrameNumber();

    // Frames during which rendering is held back; never below 0.
    static std::int32_t GetRenderDelay();
    static void SetRenderDelay(std::int32_t frames);
    // The delay becomes at least the given number of frames.
    static void RaiseRenderDelayTo(std::int32_t frames);

    // The switch scripts turn rendering off and on with; on at start-up.
    static bool IsRenderingEnabled();
    static void SetRenderingEnabled(bool enabled);

    // Bytes of video memory the render resources hold: each resource adds its new size and
    // removes its old one. A figure that would go below 0 stays at 0.
    static std::int64_t GetVideoMemoryInUse();
    static void AddVideoMemoryInUse(std::int64_t delta);

    // Set once the render device exists; until then the object cache's loading updates do
    // nothing.
    static bool AreLoadingUpdatesEnabled();
    static void SetLoadingUpdatesEnabled(bool enabled);
};
