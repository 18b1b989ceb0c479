#pragma once

#include "core/math/Color.h"
#include "core/math/Vector3.h"

#include <cstdint>

struct GameCursorQuad;
class Z4Texture;

// Drawing in screen pixels: textured quads, the full-screen texture and the cursor (the
// letterbox rule is render/Letterbox.h, the bars are the display settings'). Each quad is two triangles with culling,
// depth test and depth writes off; on the headless backend each is also a RenderFrameLog record. Main thread only;
// nothing is drawn without a device.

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

// The game cursor's quad (render/CursorQuad.h; the game cursor computes where): its texture, when it loads (the
// built-in arrow, RenderDevice::GetCursorArrowTexture, when the quad names none), alpha
// tested (RenderDevice::kBlendAlphaTest) in the cursor area's pixels. AppHooks::mpDrawCursorQuad.
void DrawGameCursorQuad(const GameCursorQuad& quad);
