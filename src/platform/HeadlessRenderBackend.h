#pragma once

#include "platform/RenderBackend.h"

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// The render backend without a display: the back buffer, textures and states live in memory
// and every call is counted, so tests (and --headless) can see what the device did. Display
// modes, capabilities and multisample types are configurable; the device can be made to fail
// its creation or to be lost.
//
// A clear fills the viewport's pixels of the back buffer; a present copies the back buffer to
// the front buffer. Both touch only what changed: a clear skips the pixels that already hold
// its colour since the last clear, a present copies only the rows changed since the last one. A reset refuses while a
// default-pool texture is alive, as the real device does, so a device that forgets to release them is caught.
class HeadlessRenderBackend : public RenderBackend {
public:
    // Textures and back buffers larger than this on either side are refused.
    static constexpr std::int32_t kMaxSurfaceSize = 16384;

    struct Counters {
        int mCreates = 0;
        int mResets = 0;
        int mReleases = 0;
        int mClears = 0;
        int mScenes = 0; // scenes begun
        int mPresents = 0;
        int mStateChanges = 0; // SetRenderState calls
        int mSamplerStateChanges = 0;
        int mTextureBinds = 0;
        int mDraws = 0;
        std::uint64_t mPrimitives = 0;
        int mTexturesCreated = 0;
        int mVertexDeclarationsCreated = 0;
        int mEvictions = 0;
        int mBuffersCreated = 0;
        int mBufferUpdates = 0;
    };

    struct Texture {
        std::int32_t mWidth = 0;
        std::int32_t mHeight = 0;
        std::int32_t mFormat = 0;
        RenderPool mPool = eRenderPoolManaged;
        std::vector<std::vector<std::uint8_t>> mLevels;
        std::vector<std::int32_t> mPitches;
        int mLockedLevels = 0; // a bit per locked level
    };

    // Display modes 640 x 480 to 1920 x 1080 (X8R8G8B8, 1024 x 768 at two refresh rates, and a
    // few R5G6B5 modes), shader model 3 with hardware vertex processing, and multisampling:
    // the non-maskable type with 4 quality levels, 2 and 4 samples with 1.
    HeadlessRenderBackend();
    ~HeadlessRenderBackend() override;

    // Configuration.
    void SetDisplayModes(std::vector<RenderDisplayMode> modes) { mModes = std::move(modes); }
    void SetDeviceCaps(const RenderDeviceCaps& caps) { mCaps = caps; }
    // type -> quality levels; a type not listed is refused.
    void SetMultisampleTypes(std::map<int, std::uint32_t> types) { mMultisampleTypes = std::move(types); }
    // While set, CreateDevice and ResetDevice answer eRenderFailed.
    void SetFailDeviceCreation(bool fail) { mbFailCreation = fail; }
    // Presents answer eRenderDeviceLost from now on; TestCooperativeLevel answers
    // eRenderDeviceNotReset when resettable, else eRenderDeviceLost, until a reset.
    void LoseDevice(bool resettable = true);
    // While set, textures cannot be locked.
    void SetFailTextureLocks(bool fail) { mbFailLocks = fail; }
    // The picture the next GetFrontBufferData gives, instead of the last present.
    void SetFrontBuffer(std::int32_t width, std::int32_t height, std::vector<std::uint32_t> pixels);

    // Inspection.
    const Counters& GetCounters() const { return mCounters; }
    void ResetCounters() {
        mCounters = {};
        mTargetCounts.clear();
    }
    std::uint32_t GetRenderStateValue(RenderBackendState state) const;
    std::uint32_t GetSamplerStateValue(int stage, RenderBackendSamplerState state) const;
    RenderTextureId GetBoundTexture(int stage) const;
    const RenderPresentParams& GetPresentParams() const { return mParams; }
    bool IsInScene() const { return mbInScene; }
    bool IsLost() const { return mbLost; }
    // 0 outside the back buffer.
    std::uint32_t GetBackBufferPixel(std::int32_t x, std::int32_t y) const;
    const Texture* FindTexture(RenderTextureId texture) const;
    int GetLiveTextureCount() const { return static_cast<int>(mTextures.size()); }
    int GetLiveVertexDeclarationCount() const { return static_cast<int>(mDeclarations.size()); }
    int GetLiveBufferCount() const { return static_cast<int>(mBuffers.size()); }
    // The bytes of a buffer; null for an id of no live buffer.
    const std::vector<std::uint8_t>* FindBuffer(RenderBufferId buffer) const;
    RenderVertexDeclarationId GetCurrentVertexDeclaration() const { return mCurrentDeclaration; }
    // Draws, primitives and clears per render target since the last ResetCounters (0: the back
    // buffer).
    int GetTargetDrawCount(RenderTextureId target) const;
    std::uint64_t GetTargetPrimitiveCount(RenderTextureId target) const;
    int GetTargetClearCount(RenderTextureId target) const;
    std::uint32_t GetVertexDeclarationMask(RenderVertexDeclarationId declaration) const;

    // RenderBackend.
    int GetDisplayModeCount(std::int32_t format) override;
    bool GetDisplayMode(std::int32_t format, int index, RenderDisplayMode* mode) override;
    RenderDeviceCaps GetDeviceCaps() override { return mCaps; }
    bool CheckMultisampleType(int type, bool windowed, std::uint32_t* qualityLevels) override;
    RenderResult CreateDevice(const RenderPresentParams& params) override;
    RenderResult ResetDevice(const RenderPresentParams& params) override;
    void ReleaseDevice() override;
    bool HasDevice() const override { return mbDevice; }
    RenderResult TestCooperativeLevel() override;
    void GetBackBufferSize(std::int32_t* width, std::int32_t* height) override;
    bool BeginScene() override;
    void EndScene() override;
    RenderResult Present() override;
    void Clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil) override;
    void SetViewport(const RenderBackendViewport& viewport) override;
    RenderBackendViewport GetViewport() override { return mViewport; }
    void SetRenderState(RenderBackendState state, std::uint32_t value) override;
    void SetSamplerState(int stage, RenderBackendSamplerState state, std::uint32_t value) override;
    void SetTexture(int stage, RenderTextureId texture) override;
    RenderTextureId CreateTexture(std::int32_t width, std::int32_t height, int levels, std::int32_t format,
                                  RenderPool pool) override;
    bool LockTexture(RenderTextureId texture, int level, void** bits, std::int32_t* pitch) override;
    void UnlockTexture(RenderTextureId texture, int level) override;
    void ReleaseTexture(RenderTextureId texture) override;
    void EvictManagedResources() override;
    RenderVertexDeclarationId CreateVertexDeclaration(std::uint32_t attributeMask) override;
    void ReleaseVertexDeclaration(RenderVertexDeclarationId declaration) override;
    void SetVertexDeclaration(RenderVertexDeclarationId declaration) override;
    // A texture of this device; the target goes back to the back buffer when its texture is
    // released or the device is reset or released.
    bool SetRenderTarget(RenderTextureId texture) override;
    RenderTextureId GetRenderTarget() override { return mCurrentTarget; }
    void DrawPrimitive(int primitiveType, std::uint32_t startVertex, std::uint32_t primitiveCount) override;
    // Nearest texels of level 0 (A8R8G8B8 or X8R8G8B8; other formats draw white), alpha test by
    // the alpha function and reference, blending with the factors zero, one, source alpha and
    // inverse source alpha (others write the texel). Nothing while a texture is the target.
    void DrawTexturedRect(RenderTextureId texture, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, std::uint32_t tint) override;
    bool GetFrontBufferData(std::vector<std::uint32_t>* pixels, std::int32_t* width, std::int32_t* height) override;
    bool ReadBackBuffer(std::vector<std::uint32_t>* pixels, std::int32_t* width, std::int32_t* height) override;
    // Buffers keep their bytes in memory.
    RenderBufferId CreateBuffer(const void* data, std::uint32_t bytes) override;
    bool UpdateBuffer(RenderBufferId buffer, const void* data, std::uint32_t bytes) override;
    void ReleaseBuffer(RenderBufferId buffer) override;
    std::uint32_t GetDeviceLife() const override { return mDeviceLife; }

    // Bytes of one level of a texture of the format, rows of pitch bytes; 0 for an unknown
    // format or a size out of range.
    static std::uint64_t GetLevelBytes(std::int32_t format, std::int32_t width, std::int32_t height,
                                       std::int32_t* pitch);

private:
    // A rectangle of back-buffer pixels, [mX0, mX1) x [mY0, mY1); empty when either is empty.
    struct PixelRect {
        std::int32_t mX0 = 0;
        std::int32_t mY0 = 0;
        std::int32_t mX1 = 0;
        std::int32_t mY1 = 0;
        bool IsEmpty() const { return mX0 >= mX1 || mY0 >= mY1; }
        bool Contains(const PixelRect& other) const;
        void Add(const PixelRect& other);
        PixelRect Intersect(const PixelRect& other) const;
    };

    bool ApplyParams(const RenderPresentParams& params);
    void FillBackBuffer(const PixelRect& rect, std::uint32_t color);
    // The back buffer changed inside rect (drawn, or filled by a clear).
    void MarkChanged(const PixelRect& rect, bool drawn);
    void ForgetStates();

    std::vector<RenderDisplayMode> mModes;
    RenderDeviceCaps mCaps;
    std::map<int, std::uint32_t> mMultisampleTypes;
    bool mbFailCreation = false;
    bool mbFailLocks = false;
    bool mbLost = false;
    bool mbResettable = true;

    bool mbDevice = false;
    bool mbInScene = false;
    RenderPresentParams mParams;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::vector<std::uint32_t> mBackBuffer;
    // Inside mCleared the back buffer holds mClearColor, but for what was drawn since (within
    // mDrawnSinceClear); nothing is known when mbClearKnown is false.
    bool mbClearKnown = false;
    std::uint32_t mClearColor = 0;
    PixelRect mCleared;
    PixelRect mDrawnSinceClear;
    // The front buffer equals the back buffer outside mChangedSincePresent, when mbFrontInSync.
    bool mbFrontInSync = false;
    PixelRect mChangedSincePresent;
    std::int32_t mFrontWidth = 0;
    std::int32_t mFrontHeight = 0;
    std::vector<std::uint32_t> mFrontBuffer;
    RenderBackendViewport mViewport;
    std::array<std::uint32_t, eRenderBackendStateCount> mStates{};
    std::array<std::array<std::uint32_t, eRenderBackendSamplerStateCount>, kRenderTextureStageCount> mSamplers{};
    std::array<RenderTextureId, kRenderTextureStageCount> mBound{};
    std::map<RenderTextureId, Texture> mTextures;
    RenderTextureId mNextTexture = 1;
    std::map<RenderVertexDeclarationId, std::uint32_t> mDeclarations;
    RenderVertexDeclarationId mNextDeclaration = 1;
    RenderVertexDeclarationId mCurrentDeclaration = 0;
    std::map<RenderBufferId, std::vector<std::uint8_t>> mBuffers;
    RenderBufferId mNextBuffer = 1;
    std::uint32_t mDeviceLife = 0;
    Counters mCounters;
    RenderTextureId mCurrentTarget = 0;
    struct TargetCounts {
        int mDraws = 0;
        std::uint64_t mPrimitives = 0;
        int mClears = 0;
    };
    std::map<RenderTextureId, TargetCounts> mTargetCounts;
};
