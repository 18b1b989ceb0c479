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

bool GetLetterboxTopBar(std::int32_t width, std::int32_t height, std::int32_t* x, std::int32_t* y,
                        std::int32_t* barWidth, std::int32_t* barHeight) {
    const std::int32_t bar = GetLetterboxBarHeight(width, height);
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
    const std::int32_t bar = GetLetterboxBarHeight(width, height);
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
