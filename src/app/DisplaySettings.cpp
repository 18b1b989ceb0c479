#include "app/DisplaySettings.h"

#include "app/GameEngine.h"
#include "app/GameWindow.h"
#include "core/Symbol.h"
#include "meta/MathTypes.h"
#include "propertyset/PropertySet.h"
#include "render/RenderDevice.h"

#include <cmath>

namespace {

constexpr float kWideScreenAspectRatio = 1.7777778f;
constexpr const char* kWindowedKey = "Windowed";
constexpr const char* kWindowSizeKey = "Window Size";
constexpr const char* kFullscreenSizeKey = "Fullscreen Size";
constexpr float kSameSizeDistanceSquared = 1e-6f;

PropertySet* MainPrefs() {
    Handle<PropertySet>* prefs = GameEngine::GetPrefs();
    return prefs != nullptr ? prefs->GetObject() : nullptr;
}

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

// The letterbox bar height, 0 when there are no bars.
std::int32_t BarHeight(std::int32_t width, std::int32_t height) {
    const float ratio = RenderDevice::GetRenderAspectRatio();
    if (IsPillarbox(width, height, ratio))
        return 0;
    const std::int32_t inner = TruncOr(static_cast<double>(width) * (1.0 / static_cast<double>(ratio)), height);
    const std::int32_t bar = (height - inner) / 2;
    return bar >= 2 ? bar : 0;
}

void SetSize(Vector2& remembered, const Vector2& size, const char* key) {
    const float dx = size.x - remembered.x;
    const float dy = size.y - remembered.y;
    if (dx * dx + dy * dy < kSameSizeDistanceSquared)
        return;
    remembered = size;
    if (PropertySet* prefs = MainPrefs())
        prefs->SetKeyValue<Vector2>(Symbol(key), size, true);
    GetDisplaySettings().mbDisplayChanged = true;
}

} // namespace

RenderDisplayState& GetDisplaySettings() {
    static RenderDisplayState state;
    return state;
}

float GetBackBufferAspectRatio() {
    std::int32_t width = 0;
    std::int32_t height = 0;
    RenderDevice::GetScreenSize(&width, &height);
    return static_cast<float>(static_cast<double>(width) / static_cast<double>(height));
}

float GetWideScreenAspectRatio() {
    return kWideScreenAspectRatio;
}

void SetForcedAspectRatio(float ratio) {
    GetDisplaySettings().mForcedAspectRatio = ratio;
}

void ForceWideScreenAspectRatio() {
    RenderDisplayState& state = GetDisplaySettings();
    state.mbForcedAspect = true;
    state.mForcedAspectRatio = kWideScreenAspectRatio;
}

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

bool GetLetterboxTopBar(std::int32_t width, std::int32_t height, std::int32_t* x, std::int32_t* y,
                        std::int32_t* barWidth, std::int32_t* barHeight) {
    const std::int32_t bar = BarHeight(width, height);
    if (bar == 0)
        return false;
    *x = 0;
    *y = 0;
    *barWidth = width;
    *barHeight = bar;
    return true;
}

bool GetLetterboxBottomBar(std::int32_t width, std::int32_t height, std::int32_t* x, std::int32_t* y,
                           std::int32_t* barWidth, std::int32_t* barHeight) {
    const std::int32_t bar = BarHeight(width, height);
    if (bar == 0)
        return false;
    *x = 0;
    *y = height - bar;
    *barWidth = width;
    *barHeight = bar;
    return true;
}

void DrawLetterboxBars() {
    if (!GetDisplaySettings().mbForcedAspect)
        return;
    RenderViewport saved;
    RenderDevice::GetDeviceViewport(&saved);
    std::int32_t width = 0;
    std::int32_t height = 0;
    RenderDevice::GetScreenSize(&width, &height);
    RenderViewport bars[2];
    for (int i = 0; i < 2; ++i) {
        RenderViewport& bar = bars[i];
        const bool found =
            i == 0 ? GetLetterboxTopBar(width, height, &bar.mOriginX, &bar.mOriginY, &bar.mWidth, &bar.mHeight)
                   : GetLetterboxBottomBar(width, height, &bar.mOriginX, &bar.mOriginY, &bar.mWidth, &bar.mHeight);
        if (!found)
            return;
        bar.mMinZ = 0.0f;
        bar.mMaxZ = 1.0f;
    }
    for (const RenderViewport& bar : bars) {
        RenderDevice::SetDeviceViewport(bar);
        RenderDevice::ClearTarget(false, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    RenderDevice::SetDeviceViewport(saved);
}

void LoadDisplaySizes() {
    PropertySet* prefs = MainPrefs();
    if (prefs == nullptr)
        return;
    RenderDisplayState& state = GetDisplaySettings();
    prefs->GetKeyValue<Vector2>(Symbol(kWindowSizeKey), state.mWindowSize, true);
    prefs->GetKeyValue<Vector2>(Symbol(kFullscreenSizeKey), state.mFullscreenSize, true);
}

void ToggleWindowed(bool writePreference) {
    RenderDisplayState& state = GetDisplaySettings();
    state.mbWindowed = !state.mbWindowed;
    if (writePreference) {
        if (PropertySet* prefs = MainPrefs())
            prefs->SetKeyValue<bool>(Symbol(kWindowedKey), state.mbWindowed, true);
    }
    if (state.mbWindowed)
        GameWindow_PC::SetWindowedStyles();
    state.mbDisplayChanged = true;
}

void SetWindowed(bool windowed) {
    if (windowed != GetDisplaySettings().mbWindowed)
        ToggleWindowed(true);
}

void SetWindowSize(const Vector2& size) {
    SetSize(GetDisplaySettings().mWindowSize, size, kWindowSizeKey);
}

void SetFullscreenSize(const Vector2& size) {
    SetSize(GetDisplaySettings().mFullscreenSize, size, kFullscreenSizeKey);
}
