#pragma once

#include "core/math/Color.h"
#include "core/math/Vector3.h"
#include "render/RenderViewport.h"

#include <cstdint>

class Z4Texture;

// Drawing in screen pixels: textured quads, the full-screen texture, the letterbox bars and the
// cursor. Each quad is two triangles with culling, depth test and depth writes off; on the
// headless backend each is also a RenderFrameLog record. Main thread only; nothing is drawn
// without a device.

// The vertex streams of a screen quad: position and one texture coordinate.
inline constexpr std::uint32_t kScreenQuadVertexFormat = 0x1 | 0x100;

// The texture on a quad of scale.x x scale.y pixels whose lower-left corner is at position
// (pixels from the lower left of a width x height screen), tinted by the colour, with the blend
// mode (RenderDevice::kBlend*). Nothing for a null texture.
void DrawScreenQuad(Z4Texture* texture, std::int32_t width, std::int32_t height, const Vector3& position,
                    const Vector3& scale, const Color& color, int blendMode);

// The texture over the whole back buffer, multiplied by the tint, opaque (RenderDevice::kBlendNormal,
// or kBlendAlpha with the flag).
void DrawFullscreenTexture(Z4Texture* texture, const Color& tint, bool blend);

// The picture of a width x height back buffer at the aspect ratio (width over height): narrower
// ratios are pillarboxed (full height, centred), others letterboxed (full width, centred); sizes
// truncated toward zero. The render device's mpComputeLetterboxViewport.
void ComputeLetterboxViewport(std::int32_t width, std::int32_t height, float aspect, std::int32_t* x, std::int32_t* y,
                              std::int32_t* viewportWidth, std::int32_t* viewportHeight);

// The letterbox bars of a width x height back buffer for the aspect ratio (width over height):
// only when the picture is narrower in height than the buffer (ratio at least width / height,
// or not a number) and each bar is at least 2 pixels high. False and nothing set otherwise.
bool GetLetterboxBars(std::int32_t width, std::int32_t height, float aspect, RenderViewport* top,
                      RenderViewport* bottom);
// While the forced-aspect switch is on: clears both bars to opaque black, keeping the device
// viewport.
void DrawLetterboxBars();

// The cursor: the texture's top-left corner at the mouse (x, y in pixels from the top left of a
// width x height area, clamped into it), moved right by offset x and up by offset y, size x size
// pixels, tinted by the colour, alpha tested (RenderDevice::kBlendAlphaTest).
void DrawCursorQuad(Z4Texture* texture, std::int32_t width, std::int32_t height, float x, float y, float size,
                    float offsetX, float offsetY, const Color& color);
