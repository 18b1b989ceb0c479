#include "renderframe/ScreenDrawing.h"

#include "render/CursorQuad.h"

#include "platform/RenderBackend.h"
#include "render/RenderDevice.h"
#include "render/Z4RenderStateBlock.h"
#include "render/Z4Texture.h"
#include "renderframe/RenderFrameLog.h"

#include <algorithm>

namespace {

// Two triangles of a screen quad, with the states every screen quad draws with; the rectangle is
// in back-buffer pixels from the top left (the backend's rasteriser draws it where there is one).
void DrawQuadGeometry(Z4Texture* texture, int blendMode, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height, const Color& tint) {
    RenderDevice::SetBlendMode(blendMode);
    RenderDevice::SetRenderStateField(eRenderStateDepthTest, 0);
    RenderDevice::SetRenderStateField(eRenderStateDepthWrite, 0);
    RenderDevice::SetCullMode(1);
    RenderDevice::SetTexture(0, texture);
    RenderDevice::SetVertexFormat(kScreenQuadVertexFormat);
    RenderDevice::DrawPrimitive(kRenderPrimitiveTriangleList, 0, 2);
    RenderBackend::Get().DrawTexturedRect(texture->GetDeviceTexture(), x, y, width, height,
                                          RenderDevice::PackColor(tint.r, tint.g, tint.b, tint.a));
}

// Pixels of a w-wide screen mapped onto a viewport side of the given size, truncated.
std::int32_t MapToViewport(float value, std::int32_t screen, std::int32_t side) {
    const double mapped = static_cast<double>(value) * side / screen;
    if (!(mapped > -2147483648.0 && mapped < 2147483647.0))
        return 0;
    return static_cast<std::int32_t>(mapped);
}

RenderFrameRecord QuadRecord(RenderFrameRecordKind kind, Z4Texture* texture, int blendMode, const Color& color) {
    RenderFrameRecord record;
    record.mKind = kind;
    record.mpTexture = texture;
    record.mBlendMode = blendMode;
    record.mColor = color;
    record.mbAlphaTest = RenderDevice::GetRenderState().GetValue(eRenderStateAlphaTest) != 0;
    RenderDevice::GetDeviceViewport(&record.mViewport);
    return record;
}

} // namespace

void DrawScreenQuad(Z4Texture* texture, std::int32_t width, std::int32_t height, const Vector3& position,
                    const Vector3& scale, const Color& color, int blendMode) {
    if (texture == nullptr || !RenderDevice::IsCreated() || width <= 0 || height <= 0)
        return;
    // The screen's lower-left origin maps onto the device viewport, top-left origin.
    RenderViewport viewport;
    RenderDevice::GetDeviceViewport(&viewport);
    const std::int32_t left = viewport.mOriginX + MapToViewport(position.x, width, viewport.mWidth);
    const std::int32_t top =
        viewport.mOriginY + MapToViewport(static_cast<float>(height) - position.y - scale.y, height, viewport.mHeight);
    DrawQuadGeometry(texture, blendMode, left, top, MapToViewport(scale.x, width, viewport.mWidth),
                     MapToViewport(scale.y, height, viewport.mHeight), color);
    RenderFrameRecord record = QuadRecord(eRecordScreenQuad, texture, blendMode, color);
    record.mPosition = position;
    record.mScale = scale;
    RenderFrameLog::Add(record);
}

void DrawFullscreenTexture(Z4Texture* texture, const Color& tint, bool blend) {
    if (texture == nullptr || !RenderDevice::IsCreated())
        return;
    std::int32_t width = 0;
    std::int32_t height = 0;
    RenderDevice::GetScreenSize(&width, &height);
    const int mode = blend ? RenderDevice::kBlendAlpha : RenderDevice::kBlendNormal;
    const RenderViewport saved = [] {
        RenderViewport viewport;
        RenderDevice::GetDeviceViewport(&viewport);
        return viewport;
    }();
    SetFullViewport();
    DrawQuadGeometry(texture, mode, 0, 0, width, height, tint);
    RenderFrameRecord record = QuadRecord(eRecordFullscreenTexture, texture, mode, tint);
    record.mScale = Vector3(static_cast<float>(width), static_cast<float>(height), 1.0f);
    RenderFrameLog::Add(record);
    RenderDevice::SetDeviceViewport(saved);
}

void DrawGameCursorQuad(const GameCursorQuad& quad) {
    Z4Texture* texture = quad.mTexture.IsEmpty() ? RenderDevice::GetCursorArrowTexture() : quad.mTexture.GetObject();
    DrawScreenQuad(texture, static_cast<std::int32_t>(quad.mAreaWidth), static_cast<std::int32_t>(quad.mAreaHeight),
                   quad.mPosition, Vector3(quad.mSize, quad.mSize, 1.0f), quad.mColor, RenderDevice::kBlendAlphaTest);
}
