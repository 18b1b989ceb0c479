#include "renderframe/ScreenDrawing.h"

#include "platform/RenderBackend.h"
#include "render/RenderDevice.h"
#include "render/Z4RenderStateBlock.h"
#include "renderframe/RenderFrameLog.h"

#include <algorithm>

namespace {

// Two triangles of a screen quad, with the states every screen quad draws with.
void DrawQuadGeometry(Z4Texture* texture, int blendMode) {
    RenderDevice::SetBlendMode(blendMode);
    RenderDevice::SetRenderStateField(eRenderStateDepthTest, 0);
    RenderDevice::SetRenderStateField(eRenderStateDepthWrite, 0);
    RenderDevice::SetCullMode(1);
    RenderDevice::SetTexture(0, texture);
    RenderDevice::SetVertexFormat(kScreenQuadVertexFormat);
    RenderDevice::DrawPrimitive(kRenderPrimitiveTriangleList, 0, 2);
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
    DrawQuadGeometry(texture, blendMode);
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
    DrawQuadGeometry(texture, mode);
    RenderFrameRecord record = QuadRecord(eRecordFullscreenTexture, texture, mode, tint);
    record.mScale = Vector3(static_cast<float>(width), static_cast<float>(height), 1.0f);
    RenderFrameLog::Add(record);
}

void DrawCursorQuad(Z4Texture* texture, std::int32_t width, std::int32_t height, float x, float y, float size,
                    float offsetX, float offsetY, const Color& color) {
    // A NaN position counts as outside and clamps to 0.
    const auto clamp = [](float value, std::int32_t limit) {
        const float low = value > 0.0f ? value : 0.0f;
        return std::min(low, static_cast<float>(limit));
    };
    const float cx = clamp(x, width);
    const float cy = clamp(y, height);
    DrawScreenQuad(texture, width, height,
                   Vector3(cx + offsetX, static_cast<float>(height) - cy - size + offsetY, 0.0f),
                   Vector3(size, size, 1.0f), color, RenderDevice::kBlendAlphaTest);
}
