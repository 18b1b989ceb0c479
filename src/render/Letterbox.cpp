#include "render/Letterbox.h"

#include "render/RenderDevice.h"

namespace {

// trunc(value), or fallback when the value is no finite int (a ratio of 0 or not a number).
std::int32_t TruncOr(double value, std::int32_t fallback) {
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return fallback;
    return static_cast<std::int32_t>(value);
}

// Whether the target is wider than the ratio (pillarbox); a ratio that is not a number counts
// as letterbox.
bool IsPillarbox(std::int32_t width, std::int32_t height, float ratio) {
    const float target = static_cast<float>(static_cast<double>(width) / static_cast<double>(height));
    return ratio < target;
}

} // namespace

void ComputeLetterboxViewport(std::int32_t width, std::int32_t height, std::int32_t* x, std::int32_t* y,
                              std::int32_t* viewportWidth, std::int32_t* viewportHeight) {
    const float ratio = RenderDevice::GetRenderAspectRatio();
    std::int32_t w = width;
    std::int32_t h = height;
    std::int32_t left = 0;
    std::int32_t top = 0;
    if (IsPillarbox(width, height, ratio)) {
        w = TruncOr(static_cast<double>(height) * static_cast<double>(ratio), width);
        left = (width - w) / 2;
    } else {
        h = TruncOr(static_cast<double>(width) * (1.0 / static_cast<double>(ratio)), height);
        top = (height - h) / 2;
    }
    if (x != nullptr)
        *x = left;
    if (y != nullptr)
        *y = top;
    if (viewportWidth != nullptr)
        *viewportWidth = w;
    if (viewportHeight != nullptr)
        *viewportHeight = h;
}

std::int32_t GetLetterboxBarHeight(std::int32_t width, std::int32_t height) {
    const float ratio = RenderDevice::GetRenderAspectRatio();
    if (IsPillarbox(width, height, ratio))
        return 0;
    const std::int32_t inner = TruncOr(static_cast<double>(width) * (1.0 / static_cast<double>(ratio)), height);
    const std::int32_t bar = (height - inner) / 2;
    return bar >= 2 ? bar : 0;
}
