#pragma once

#include "core/math/Vector2.h"
#include "render/Letterbox.h"
#include "render/RenderHooks.h"

#include <cstdint>

// The engine's display state between the preferences, the game window and the render device:
// the forced aspect ratio and the letterboxed (or pillarboxed) area it gives, the black bars
// outside it, the windowed / full-screen switch and the two remembered sizes. It lives for the
// process (engine restarts keep it); the device reads it through RenderHooks::mpGetDisplayState.
//
// A change is never applied at once: it raises mbDisplayChanged, and the device is made anew at
// its next present. Main thread only.

// The one display state.
RenderDisplayState& GetDisplaySettings();

// Width over height of the back buffer as signed numbers, whatever is forced.
float GetBackBufferAspectRatio();
// 16/9 as stored (1.7777778, a hair above 16/9).
float GetWideScreenAspectRatio();
// Stores the forced ratio only; the switch stays as it is.
void SetForcedAspectRatio(float ratio);
// Turns the forced-aspect switch on at 16/9; nothing turns it off again.
void ForceWideScreenAspectRatio();

// The bars above and below a letterboxed area: only in the letterbox case, and only when a bar
// would be at least 2 rows high (false otherwise, and nothing is drawn).
bool GetLetterboxTopBar(std::int32_t width, std::int32_t height, std::int32_t* x, std::int32_t* y,
                        std::int32_t* barWidth, std::int32_t* barHeight);
bool GetLetterboxBottomBar(std::int32_t width, std::int32_t height, std::int32_t* x, std::int32_t* y,
                           std::int32_t* barWidth, std::int32_t* barHeight);
// While the forced-aspect switch is on: clears both bars of the back buffer to opaque black and
// puts the device viewport back as it was.
void DrawLetterboxBars();

// The remembered sizes from "Window Size" and "Fullscreen Size" of the main preferences, where
// they hold them, before the device is first made (no display change is raised).
void LoadDisplaySizes();

// Inverts the windowed flag; stores it as "Windowed" when writePreference is set and the main
// preferences can be had; going windowed gives the game window its windowed styles; raises the
// display change.
void ToggleWindowed(bool writePreference);
// ToggleWindowed(true) when windowed differs from the flag; also the "Windowed" key callback.
void SetWindowed(bool windowed);
// A size within 1e-6 (squared distance) of the remembered one changes nothing; otherwise it is
// remembered, stored as "Window Size" / "Fullscreen Size" when the preferences can be had, and
// the display change is raised either way.
void SetWindowSize(const Vector2& size);
void SetFullscreenSize(const Vector2& size);
