#include "renderframe/ScreenDrawing.h"

#include "platform/RenderBackend.h"
#include "render/RenderDevice.h"
#include "render/RenderHooks.h"
#include "render/Z4RenderStateBlock.h"
#include "renderframe/RenderFrameLog.h"

#include <algorithm>
#include <cmath>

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

void ComputeLetterboxViewport(std::int32_t width, std::int32_t height, float aspect, std::int32_t* x, std::int32_t* y,
                              std::int32_t* viewportWidth, std::int32_t* viewportHeight) {
    const float screen = height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 0.0f;
    std::int32_t w = width;
    std::int32_t h = height;
    // Out-of-range products (a ratio of 0, infinity or NaN) keep the whole buffer.
    const auto truncated = [](double value, std::int32_t limit) {
        return value >= 1.0 && value <= static_cast<double>(limit) ? static_cast<std::int32_t>(value) : limit;
    };
    if (aspect < screen)
        w = truncated(std::trunc(static_cast<double>(height) * static_cast<double>(aspect)), width);
    else
        h = truncated(std::trunc(static_cast<double>(width) * (1.0 / static_cast<double>(aspect))), height);
    if (x != nullptr)
        *x = (width - w) / 2;
    if (y != nullptr)
        *y = (height - h) / 2;
    if (viewportWidth != nullptr)
        *viewportWidth = w;
    if (viewportHeight != nullptr)
        *viewportHeight = h;
}

bool GetLetterboxBars(std::int32_t width, std::int32_t height, float aspect, RenderViewport* top,
                      RenderViewport* bottom) {
    if (width <= 0 || height <= 0)
        return false;
    const float screen = static_cast<float>(width) / static_cast<float>(height);
    // Pillarboxed (narrower than the buffer): no bars above and below.
    if (aspect < screen)
        return false;
    // 1 / A and the product in double, truncated: 1024 at 16:9 gives 575, not 576.
    const double inverse = 1.0 / static_cast<double>(aspect);
    const double picture = std::trunc(static_cast<double>(width) * inverse);
    if (!(picture >= 0.0 && picture <= static_cast<double>(height)))
        return false;
    const std::int32_t bar = (height - static_cast<std::int32_t>(picture)) / 2;
    if (bar < 2)
        return false;
    if (top != nullptr)
        *top = RenderViewport(width, bar, 0, 0, 0.0f, 1.0f);
    if (bottom != nullptr)
        *bottom = RenderViewport(width, bar, 0, height - bar, 0.0f, 1.0f);
    return true;
}

void DrawLetterboxBars() {
    if (!RenderDevice::IsLetterboxed() || !RenderDevice::IsCreated())
        return;
    RenderViewport saved;
    RenderDevice::GetDeviceViewport(&saved);
    std::int32_t width = 0;
    std::int32_t height = 0;
    RenderDevice::GetScreenSize(&width, &height);
    RenderViewport bars[2];
    if (!GetLetterboxBars(width, height, RenderDevice::GetDisplayState().mForcedAspectRatio, &bars[0], &bars[1]))
        return;
    for (const RenderViewport& bar : bars) {
        RenderDevice::SetDeviceViewport(bar);
        RenderDevice::ClearTarget(false, 0.0f, 0.0f, 0.0f, 1.0f);
        RenderFrameRecord record;
        record.mKind = eRecordLetterboxBar;
        record.mViewport = bar;
        record.mColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
        RenderFrameLog::Add(record);
    }
    RenderDevice::SetDeviceViewport(saved);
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
