#include "platform/SdlRenderBackend.h"

#include "platform/PictureRect.h"
#include "platform/SdlLibrary.h"
#include "platform/SdlWindowSystem.h"

#include <vector>

SdlRenderBackend::SdlRenderBackend(SdlWindowSystem& windows) : mWindows(windows) {
    // Without the library (no window system opened) the headless list stays.
    if (SdlLibrary::Loaded() == nullptr)
        return;
    const int count = Sdl().GetNumDisplayModes(0);
    std::vector<RenderDisplayMode> modes;
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (Sdl().GetDisplayMode(0, i, &mode) != 0)
            continue;
        modes.push_back(RenderDisplayMode{mode.w, mode.h, mode.refresh_rate, eRenderFormatX8R8G8B8});
    }
    // A display that lists no modes keeps the headless list.
    if (!modes.empty())
        SetDisplayModes(std::move(modes));
}

SdlRenderBackend::~SdlRenderBackend() {
    CloseRenderer();
}

void SdlRenderBackend::OpenRenderer(std::uint32_t window) {
    CloseRenderer();
    std::int32_t width = 0;
    std::int32_t height = 0;
    GetBackBufferSize(&width, &height);
    mWindows.SetPictureSize(window, width, height);
    SDL_Window* sdl = mWindows.GetSdlWindow(window);
    if (sdl == nullptr)
        return;
    mpRenderer = Sdl().CreateRenderer(sdl, -1, 0);
    if (mpRenderer == nullptr)
        mpRenderer = Sdl().CreateRenderer(sdl, -1, SDL_RENDERER_SOFTWARE);
}

void SdlRenderBackend::CloseRenderer() {
    if (mpTexture != nullptr)
        Sdl().DestroyTexture(mpTexture);
    mpTexture = nullptr;
    mTextureWidth = 0;
    mTextureHeight = 0;
    if (mpRenderer != nullptr)
        Sdl().DestroyRenderer(mpRenderer);
    mpRenderer = nullptr;
}

RenderResult SdlRenderBackend::CreateDevice(const RenderPresentParams& params) {
    const RenderResult result = HeadlessRenderBackend::CreateDevice(params);
    if (result == eRenderOk)
        OpenRenderer(params.mWindow);
    return result;
}

RenderResult SdlRenderBackend::ResetDevice(const RenderPresentParams& params) {
    const RenderResult result = HeadlessRenderBackend::ResetDevice(params);
    if (result == eRenderOk)
        OpenRenderer(params.mWindow);
    return result;
}

void SdlRenderBackend::ReleaseDevice() {
    CloseRenderer();
    HeadlessRenderBackend::ReleaseDevice();
}

RenderResult SdlRenderBackend::Present() {
    const RenderResult result = HeadlessRenderBackend::Present();
    if (result != eRenderOk || mpRenderer == nullptr)
        return result;
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!GetFrontBufferData(&pixels, &width, &height) || width <= 0 || height <= 0)
        return result;
    if (mpTexture == nullptr || width != mTextureWidth || height != mTextureHeight) {
        if (mpTexture != nullptr)
            Sdl().DestroyTexture(mpTexture);
        mpTexture =
            Sdl().CreateTexture(mpRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        mTextureWidth = mpTexture != nullptr ? width : 0;
        mTextureHeight = mpTexture != nullptr ? height : 0;
    }
    if (mpTexture == nullptr)
        return result;
    Sdl().UpdateTexture(mpTexture, nullptr, pixels.data(), width * 4);
    // Black bars beside the picture, as the window system maps the pointer.
    int outputWidth = 0;
    int outputHeight = 0;
    if (Sdl().GetRendererOutputSize(mpRenderer, &outputWidth, &outputHeight) != 0) {
        outputWidth = width;
        outputHeight = height;
    }
    const WindowRect shown = FitPictureRect(outputWidth, outputHeight, width, height);
    const SDL_Rect target{shown.mLeft, shown.mTop, shown.Width(), shown.Height()};
    Sdl().SetRenderDrawColor(mpRenderer, 0, 0, 0, 255);
    Sdl().RenderClear(mpRenderer);
    Sdl().RenderCopy(mpRenderer, mpTexture, nullptr, &target);
    Sdl().RenderPresent(mpRenderer);
    ++mShownFrames;
    return result;
}
