#pragma once

#include "render/Z4EffectBinary.h"
#include "resources/Handle.h"

#include <cstdint>

class Z4AfterEffect;

// Which after effects a frame runs and what their passes draw with. Main thread only.
//
// The effect types the renderer's table names, as this renderer draws them (the game data's
// compiled effects cannot run here; the backend's own programs stand in for them):
// - 34 to 37: the four blur steps: target 0 (the glow map under root 31, the 2-D shadow texture
//   under 30) into 1, 1 into 2, 2 into 3, 3 into 4;
// - 31: the glow: the frame image plus the glow map blurred four times;
// - 29, 30: the 2-D shadow: its mask (8) from the casters (7) and their blur (3), then the frame
//   image darkened by it;
// - 32: the depth of field: the frame image mixed with blur levels 1 and 2 by the sharpness the
//   meshes' depth-of-field passes (3, 7) wrote into its alpha;
// - 47, 48: the cartoon outline: its pixels (20) around the outline silhouettes (21), then laid
//   over the frame image;
// - 40, 41: the levels, the tint.

// The after effect of the type in the renderer's table; null when it has none.
Z4AfterEffect* FindAfterEffectOfType(std::int32_t type);

// The backend's own effect for an after-effect type the game data lacks: an effect of that type
// with the passes the backend draws it with, cached (persistent) under "<name>_Builtin.z4fxb".
// Empty when the backend draws no after effects (the headless one) or there is no cache.
Handle<Z4EffectBinary> GetBuiltInAfterEffect(std::int32_t type);

class Scene;

// The last shown active scene with "After Effects Enabled": its switches (and its camera's)
// decide the frame's after effects, colour grade and overlay tint. Null when no shown scene has
// its after effects on.
Scene* FindAfterEffectScene();
// Whether the scene's tint is on: its own or its camera's "FX Color Enabled", with the opacity
// the scenes handed over above 0.
bool IsSceneTintOn(Scene& scene);

// The frame's choice, after the scenes have collected their draw items and before they draw:
// the last shown active scene with "After Effects Enabled" decides. Queued in this order:
// the outline (47, then 48) while its "FX Cartoon Enabled" is on and the toon effect mode is not
// 2; the 2-D shadow (30) while "2D Shadow Enabled" is on; the depth of field (32) while its
// camera's "Depth Of Field Enabled" is on; the glow (31) while a shown scene drew
// glow items or the scene's "Glow Clear Color" is not black; the levels (40) while its own or its
// camera's "FX Levels Enabled" is on; the tint (41) while its own or its camera's "FX Color
// Enabled" is on and the opacity is above 0. Effects missing from the table are left out.
void QueueFrameAfterEffects();
// After the after-effect step began: target 0's first texture is cleared to the background
// colour (with its depth; alpha 1, sharp, while the depth of field runs), and the targets the queued effects read from
// the scene passes: 6 to the glow clear colour, 7, 19 and 21 to transparent black.
void ClearFrameAfterEffectTargets();
// Whether the frame's outline binds the normal, outline and depth targets.
bool IsFrameOutlineOn();
// Whether the frame's depth of field runs: the meshes' depth-of-field passes then write their
// sharpness into the frame image's alpha.
bool IsFrameDepthOfFieldOn();
// The frame's choice ends with its scenes: until the next QueueFrameAfterEffects no effect is on
// (a frame of the overlay-tint form chooses none).
void EndFrameAfterEffects();
// Whether the levels and tint are after effects of the table (else the frame grades directly).
bool IsColorGradeInChain();
// Draws one pass of the effect into the current target through the backend, with the maps the
// screen-space values bind and the frame's values of the effect.
void DrawAfterEffectPass(std::int32_t type, std::int32_t pass);
