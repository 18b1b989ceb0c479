#pragma once

#include "core/math/Rect.h"
#include "core/math/Vector2.h"

#include <cstdint>

class PropertySet;

// The display settings the render device reads when it is made and at every present: the
// windowed flag, the remembered window and full-screen sizes, the forced-aspect switch and the
// flag a display change raises. The display settings above the renderer own it; until they
// install their hook the device keeps one of its own with these starting values.
struct RenderDisplayState {
    bool mbForcedAspect = false;
    // The ratio used while mbForcedAspect is on (width over height); storing it does not turn
    // the switch on.
    float mForcedAspectRatio = 1.7777778f;
    bool mbWindowed = false;
    Vector2 mWindowSize{800.0f, 450.0f};
    Vector2 mFullscreenSize{1024.0f, 768.0f};
    // Set by every display change; the next RenderDevice::Present makes the device anew for
    // the state and clears it.
    bool mbDisplayChanged = false;
};

// What the renderer asks of the libraries above it. Each hook is set by the Install<Lib>Hooks()
// of the library named beside it, through SetRenderHooks; start-up calls those installers.
//
// Set on the main thread while no job worker runs; the device calls them on the main thread.
struct RenderHooks {
    // app (display settings, not there yet): the display state. Null: the device's own.
    RenderDisplayState* (*mpGetDisplayState)() = nullptr;
    // app (display settings, not there yet): the letterboxed area of a width x height target
    // for the current aspect ratio. Null: the whole target.
    void (*mpComputeLetterboxViewport)(std::int32_t width, std::int32_t height, std::int32_t* x, std::int32_t* y,
                                       std::int32_t* viewportWidth, std::int32_t* viewportHeight) = nullptr;
    // app (game window, not there yet): the game window's client rectangle; false without a
    // window. Null: the back buffer's rectangle.
    bool (*mpGetGameWindowRect)(Rect* rect) = nullptr;
    // app (game window, not there yet): called before the device is made: full-screen styles,
    // or the remembered windowed position with the given client size. Null: nothing.
    void (*mpPrepareGameWindow)(bool windowed, const Vector2& clientSize) = nullptr;
    // app (not there yet): the main preferences, loaded on demand; null when there are none.
    // Null: no preferences (nothing is read, written or called back).
    PropertySet* (*mpGetMainPrefs)() = nullptr;
    // app (display settings, not there yet): the callbacks of the preference keys "Windowed"
    // and "Fullscreen Size", which the device registers. Null: the key changes nothing.
    void (*mpSetWindowed)(bool windowed) = nullptr;
    void (*mpSetFullscreenSize)(const Vector2& size) = nullptr;
    // app (game cursor, not there yet): releases the cursor's render state first thing when the
    // static render resources go. Null: nothing.
    void (*mpReleaseCursorState)() = nullptr;
    // renderframe (effect manager, not there yet): whether the base effect (index 0 with every
    // feature bit) accepts an effect quality tier (0 best .. 6). Null: every tier is accepted.
    bool (*mpEffectAcceptsQualityTier)(int tier) = nullptr;
    // renderframe: the device was made or restored (target sizes, after effects), or its device
    // objects are about to go. Null: nothing.
    void (*mpDeviceCreated)() = nullptr;
    void (*mpDeviceReleasing)() = nullptr;

    // Each hook by name with whether it is set, for the start-up check.
    template <class Visit> void ForEach(Visit&& visit) const {
        visit("mpGetDisplayState", mpGetDisplayState != nullptr);
        visit("mpComputeLetterboxViewport", mpComputeLetterboxViewport != nullptr);
        visit("mpGetGameWindowRect", mpGetGameWindowRect != nullptr);
        visit("mpPrepareGameWindow", mpPrepareGameWindow != nullptr);
        visit("mpGetMainPrefs", mpGetMainPrefs != nullptr);
        visit("mpSetWindowed", mpSetWindowed != nullptr);
        visit("mpSetFullscreenSize", mpSetFullscreenSize != nullptr);
        visit("mpReleaseCursorState", mpReleaseCursorState != nullptr);
        visit("mpEffectAcceptsQualityTier", mpEffectAcceptsQualityTier != nullptr);
        visit("mpDeviceCreated", mpDeviceCreated != nullptr);
        visit("mpDeviceReleasing", mpDeviceReleasing != nullptr);
    }
};
static_assert(sizeof(RenderHooks) == 11 * sizeof(void (*)()), "a new hook needs its line in ForEach");

const RenderHooks& GetRenderHooks();
// Replaces every hook at once: an installer copies GetRenderHooks(), sets its own and passes it
// back. Install<Lib>Hooks() only (tests excepted).
void SetRenderHooks(const RenderHooks& hooks);

// Makes the renderer's engine types known to the registry: DCArray<Handle<Z4Texture>>,
// Z4RenderStateBlock, Z4SamplerStateBlock, Z4EffectBinaryDataHlsl_D3D, and the resources
// Z4Texture and Z4EffectBinary, whose handles find them by file extension. Calling it again
// changes nothing.
void RegisterRenderTypes();
