#pragma once

#include "platform/HeadlessRenderBackend.h"

#include <cstdint>

struct SDL_Renderer;
struct SDL_Texture;
class SdlWindowSystem;

// The render backend with a display: the device of the headless backend (its back buffer,
// textures, states and counters), and every present also shows the back buffer in the device's
// window through SDL's renderer, fitted into the window between black bars. The display modes are the
// display's own. Main thread only.
class SdlRenderBackend final : public HeadlessRenderBackend {
public:
    // The windows come from the window system, which must outlive this backend.
    explicit SdlRenderBackend(SdlWindowSystem& windows);
    ~SdlRenderBackend() override;

    RenderResult CreateDevice(const RenderPresentParams& params) override;
    RenderResult ResetDevice(const RenderPresentParams& params) override;
    void ReleaseDevice() override;
    RenderResult Present() override;

    // Whether the device's window has an SDL renderer; presents count as shown only then.
    bool HasRenderer() const { return mpRenderer != nullptr; }
    int GetShownFrames() const { return mShownFrames; }

private:
    void OpenRenderer(std::uint32_t window);
    void CloseRenderer();

    SdlWindowSystem& mWindows;
    SDL_Renderer* mpRenderer = nullptr;
    SDL_Texture* mpTexture = nullptr;
    std::int32_t mTextureWidth = 0;
    std::int32_t mTextureHeight = 0;
    int mShownFrames = 0;
};
