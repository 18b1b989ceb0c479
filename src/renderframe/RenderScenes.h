#pragma once

#include <cstdint>

class RenderPassLists;

// The frame's scene passes. Every active scene that is not hidden collects its draw items
// (Scene::Render with its current camera, the default culling mode and kFramePassMask); then,
// scene by scene, each pass kind is drawn for the scene's main view inside the drawing area
// (letterboxed or whole) and then for each viewport whose agent is not hidden, inside the
// viewport's rectangle, from the viewport's own lists (the engine frame draws the letterbox bars
// after this step). Pass kinds
// group the 18 render passes:
//
// | kind | passes |
// |---|---|
// | ePassKindPreZ | 0 (depth only) |
// | ePassKindOpaque | 1, 17 (cartoon bodies, toon-lit), 11 (received shadows), in that order |
// | ePassKindOutline | 14, 15, 16 (cartoon normals, outline, silhouettes) |
// | ePassKindAlpha | 5 |
// | ePassKindGlow | 2, 6, 8 |
// | ePassKindDepthOfField | 3, 7 |
// | ePassKind2DShadow | 12 |
//
// Pass 10 (shadow casters) is the shadow-light maps'. Each drawn pass kind is a RenderFrameLog
// record. Main thread only; nothing without a device or when the device cannot begin a scene.
enum RenderPassKind : int {
    ePassKindPreZ,
    ePassKindOpaque,
    ePassKindOutline,
    ePassKindAlpha,
    ePassKindGlow,
    ePassKindDepthOfField,
    ePassKind2DShadow,
    ePassKindCount
};

// The render passes of a kind (bit i: pass i); 0 for a kind out of range.
std::uint32_t GetPassKindMask(int kind);
// Every pass a frame collects.
std::uint32_t GetFramePassMask();

// Draws the finalised passes of the kind from the lists; answers the number of items drawn.
int DrawPassKind(RenderPassLists& lists, int kind);

// The full frame: every pass kind.
void RenderScenes();
// The frame of lower render quality, or with an overlay tint: the pre-depth, opaque and alpha
// kinds only, then the post-effect tint (when its opacity is above 0) as one alpha-blended
// full-screen quad. The argument is kept for callers; the frame passes 0.
void RenderScenesWithOverlayTint(std::int32_t flags);
// The render step's choice: RenderScenes at render quality level 3 or higher without an overlay
// tint, else RenderScenesWithOverlayTint(0).
void RenderFrameScenes();

// The renderer's overlay-tint switch (off at start).
void SetOverlayTintActive(bool active);
bool IsOverlayTintActive();
