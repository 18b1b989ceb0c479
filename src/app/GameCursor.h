#pragma once

#include "core/math/Vector3.h"
#include "meta/ColorType.h"
#include "propertyset/PropertySet.h"
#include "render/CursorQuad.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"

// The game's own mouse cursor: a textured square drawn over the frame at the mouse position,
// whose size, offset, colour and texture come from a cursor property set. Each frame it also
// hands the mouse position to the rollover tracking (AppHooks::mpTrackRollover).
//
// The cursor texture and the default and current property sets each hold one lock on their
// record while held here; ReleaseCursorState drops them all. Process-wide state, main thread
// only.

// Keys of a cursor property set (the cursor module's file).
inline constexpr const char* kCursorModuleFile = "module_cursor.prop";
inline constexpr const char* kCursorSizeKey = "Cursor Size";
inline constexpr const char* kCursorOffsetXKey = "Cursor Offset X";
inline constexpr const char* kCursorOffsetYKey = "Cursor Offset Y";
inline constexpr const char* kCursorColorKey = "Cursor Color";
inline constexpr const char* kCursorTextureKey = "Cursor Texture";

// The cursor is drawn (and rollover tracked) only while shown; hidden at start.
void SetCursorShown(bool shown);
bool IsCursorShown();

void SetCursorSize(float size);
void SetCursorOffset(float x, float y);
void SetCursorColor(const Color& color);
float GetCursorSize();
float GetCursorOffsetX();
float GetCursorOffsetY();
Color GetCursorColor();
// Moves the lock from the old texture to the new one.
void SetCursorTexture(const Handle<Z4Texture>& texture);
Handle<Z4Texture> GetCursorTexture();

// The default set becomes the given one and the current set the default; then applied.
void SetCursorProps(const Handle<PropertySet>& props);
Handle<PropertySet> GetDefaultCursorProps();
Handle<PropertySet> GetCurrentCursorProps();
// Reads the current set (parents searched): a key that is absent leaves size, offsets or colour
// as they are, but an absent texture clears the texture. Nothing when the set is empty or
// cannot load.
void ApplyCursorProps();
// Rolling off without a callback: the default set becomes current and is applied.
void ApplyDefaultCursorProps();
// Rolling on without a callback: the agent's set becomes current and is applied when it is
// loaded or loadable; otherwise the default set becomes current again, not re-applied.
void ApplyRolloverCursorProps(const Handle<PropertySet>& props);

// The per-frame step of the game window's play mode: nothing unless shown, with a game window,
// and the mouse inside it; otherwise the rollover tracking gets the mouse position (none while
// the window is not active) and the cursor is drawn (AppHooks::mpDrawCursorQuad).
void UpdateGameCursor();
// The quad this frame would draw (an empty texture: the renderer's built-in arrow); false when a
// named texture is not usable or there is no window.
// While the picture is letterboxed the area is the letterboxed viewport and the mouse is taken
// relative to it; the position is clamped to the area either way.
bool ComputeGameCursorQuad(GameCursorQuad* quad);

// Empties the default and current sets and the texture, dropping their locks (shut-down and
// the release of the static render resources).
void ReleaseCursorState();

// The cursor module file's keys with their defaults.
void AddCursorModuleKeys(PropertySet& file);
