#include "platform/HeadlessRenderBackend.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes per pixel of the uncompressed formats; 0 for the rest.
int BytesPerPixel(std::int32_t format) {
    switch (format) {
    case eRenderFormatA8R8G8B8:
    case eRenderFormatX8R8G8B8:
    case eRenderFormatR32F:
        return 4;
    case eRenderFormatR8G8B8:
        return 3;
    case eRenderFormatR5G6B5:
    case eRenderFormatX1R5G5B5:
    case eRenderFormatA1R5G5B5:
    case eRenderFormatA4R4G4B4:
    case eRenderFormatX4R4G4B4:
    case eRenderFormatA8L8:
        return 2;
    case eRenderFormatA8:
    case eRenderFormatL8:
        return 1;
    case eRenderFormatA16B16G16R16F:
        return 8;
    default:
        return 0;
    }
}

// Bytes per 4 x 4 block of the compressed formats; 0 for the rest.
int BytesPerBlock(std::int32_t format) {
    switch (format) {
    case eRenderFormatDXT1:
        return 8;
    case eRenderFormatDXT3:
    case eRenderFormatDXT5:
        return 16;
    default:
        return 0;
    }
}

} // namespace

HeadlessRenderBackend::HeadlessRenderBackend() {
    const std::int32_t sizes[][2] = {{640, 480},   {800, 600},  {1024, 768}, {1280, 720}, {1280, 800},
                                     {1280, 1024}, {1366, 768}, {1600, 900}, {1920, 1080}};
    for (const auto& size : sizes) {
        mModes.push_back({size[0], size[1], 60, eRenderFormatX8R8G8B8});
        if (size[0] == 1024)
            mModes.push_back({size[0], size[1], 75, eRenderFormatX8R8G8B8});
        if (size[0] <= 800)
            mModes.push_back({size[0], size[1], 60, eRenderFormatR5G6B5});
    }
    mMultisampleTypes = {{1, 4}, {2, 1}, {4, 1}};
    ForgetStates();
}

HeadlessRenderBackend::~HeadlessRenderBackend() = default;

void HeadlessRenderBackend::LoseDevice(bool resettable) {
    mbLost = true;
    mbResettable = resettable;
}

void HeadlessRenderBackend::SetFrontBuffer(std::int32_t width, std::int32_t height, std::vector<std::uint32_t> pixels) {
    mbFrontInSync = false;
    mFrontWidth = std::max(width, 0);
    mFrontHeight = std::max(height, 0);
    mFrontBuffer = std::move(pixels);
    mFrontBuffer.resize(static_cast<std::size_t>(mFrontWidth) * static_cast<std::size_t>(mFrontHeight));
}

std::uint32_t HeadlessRenderBackend::GetRenderStateValue(RenderBackendState state) const {
    return state >= 0 && state < eRenderBackendStateCount ? mStates[static_cast<std::size_t>(state)] : 0;
}

std::uint32_t HeadlessRenderBackend::GetSamplerStateValue(int stage, RenderBackendSamplerState state) const {
    if (stage < 0 || stage >= kRenderTextureStageCount || state < 0 || state >= eRenderBackendSamplerStateCount)
        return 0;
    return mSamplers[static_cast<std::size_t>(stage)][static_cast<std::size_t>(state)];
}

RenderTextureId HeadlessRenderBackend::GetBoundTexture(int stage) const {
    return stage >= 0 && stage < kRenderTextureStageCount ? mBound[static_cast<std::size_t>(stage)] : 0;
}

std::uint32_t HeadlessRenderBackend::GetBackBufferPixel(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return 0;
    return mBackBuffer[static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + static_cast<std::size_t>(x)];
}

const HeadlessRenderBackend::Texture* HeadlessRenderBackend::FindTexture(RenderTextureId texture) const {
    const auto found = mTextures.find(texture);
    return found != mTextures.end() ? &found->second : nullptr;
}

std::uint32_t HeadlessRenderBackend::GetVertexDeclarationMask(RenderVertexDeclarationId declaration) const {
    const auto found = mDeclarations.find(declaration);
    return found != mDeclarations.end() ? found->second : 0;
}

int HeadlessRenderBackend::GetDisplayModeCount(std::int32_t format) {
    return static_cast<int>(
        std::count_if(mModes.begin(), mModes.end(), [&](const RenderDisplayMode& m) { return m.mFormat == format; }));
}

bool HeadlessRenderBackend::GetDisplayMode(std::int32_t format, int index, RenderDisplayMode* mode) {
    if (mode == nullptr || index < 0)
        return false;
    for (const RenderDisplayMode& m : mModes) {
        if (m.mFormat != format)
            continue;
        if (index-- == 0) {
            *mode = m;
            return true;
        }
    }
    return false;
}

bool HeadlessRenderBackend::CheckMultisampleType(int type, bool, std::uint32_t* qualityLevels) {
    const auto found = mMultisampleTypes.find(type);
    if (found == mMultisampleTypes.end() || found->second == 0)
        return false;
    if (qualityLevels != nullptr)
        *qualityLevels = found->second;
    return true;
}

bool HeadlessRenderBackend::PixelRect::Contains(const PixelRect& other) const {
    return other.IsEmpty() ||
           (mX0 <= other.mX0 && mY0 <= other.mY0 && other.mX1 <= mX1 && other.mY1 <= mY1 && !IsEmpty());
}

void HeadlessRenderBackend::PixelRect::Add(const PixelRect& other) {
    if (other.IsEmpty())
        return;
    if (IsEmpty()) {
        *this = other;
        return;
    }
    mX0 = std::min(mX0, other.mX0);
    mY0 = std::min(mY0, other.mY0);
    mX1 = std::max(mX1, other.mX1);
    mY1 = std::max(mY1, other.mY1);
}

HeadlessRenderBackend::PixelRect HeadlessRenderBackend::PixelRect::Intersect(const PixelRect& other) const {
    PixelRect both{std::max(mX0, other.mX0), std::max(mY0, other.mY0), std::min(mX1, other.mX1),
                   std::min(mY1, other.mY1)};
    return both.IsEmpty() ? PixelRect() : both;
}

void HeadlessRenderBackend::FillBackBuffer(const PixelRect& rect, std::uint32_t color) {
    for (std::int32_t y = rect.mY0; y < rect.mY1; ++y) {
        std::uint32_t* row = mBackBuffer.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth);
        std::fill(row + rect.mX0, row + rect.mX1, color);
    }
}

void HeadlessRenderBackend::MarkChanged(const PixelRect& rect, bool drawn) {
    mChangedSincePresent.Add(rect);
    if (drawn)
        mDrawnSinceClear.Add(rect);
}

bool HeadlessRenderBackend::ApplyParams(const RenderPresentParams& params) {
    if (params.mBackBufferWidth <= 0 || params.mBackBufferHeight <= 0 || params.mBackBufferWidth > kMaxSurfaceSize ||
        params.mBackBufferHeight > kMaxSurfaceSize)
        return false;
    mParams = params;
    mWidth = params.mBackBufferWidth;
    mHeight = params.mBackBufferHeight;
    mBackBuffer.assign(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight), 0);
    // A new back buffer is all zero; the front buffer is copied whole at the next present.
    mbClearKnown = true;
    mClearColor = 0;
    mCleared = {0, 0, mWidth, mHeight};
    mDrawnSinceClear = {};
    mbFrontInSync = false;
    mChangedSincePresent = {};
    mViewport = {0, 0, mWidth, mHeight, 0.0f, 1.0f};
    mbInScene = false;
    mbLost = false;
    ForgetStates();
    return true;
}

void HeadlessRenderBackend::ForgetStates() {
    mCurrentTarget = 0;
    // A new or reset device starts from the library's own defaults.
    mStates = {};
    mStates[eRenderBackendDepthTest] = 1;
    mStates[eRenderBackendDepthWrite] = 1;
    mStates[eRenderBackendDepthFunction] = 4;
    mStates[eRenderBackendCullMode] = 3;
    mStates[eRenderBackendAlphaFunction] = 8;
    mStates[eRenderBackendBlendOperation] = 1;
    mStates[eRenderBackendSourceBlend] = 2;
    mStates[eRenderBackendDestinationBlend] = 1;
    mStates[eRenderBackendColorWriteMask] = 0xF;
    mStates[eRenderBackendBlendFactor] = 0xFFFFFFFFu;
    for (auto& stage : mSamplers) {
        stage = {};
        stage[eRenderBackendAddressU] = 1;
        stage[eRenderBackendAddressV] = 1;
        stage[eRenderBackendMagFilter] = 1;
        stage[eRenderBackendMinFilter] = 1;
    }
    mBound = {};
    mCurrentDeclaration = 0;
}

RenderResult HeadlessRenderBackend::CreateDevice(const RenderPresentParams& params) {
    if (mbDevice)
        ReleaseDevice();
    if (mbFailCreation || !ApplyParams(params))
        return eRenderFailed;
    mbDevice = true;
    ++mDeviceLife;
    ++mCounters.mCreates;
    return eRenderOk;
}

RenderResult HeadlessRenderBackend::ResetDevice(const RenderPresentParams& params) {
    if (!mbDevice || mbFailCreation)
        return eRenderFailed;
    if (mbLost && !mbResettable)
        return eRenderDeviceLost;
    for (const auto& [id, texture] : mTextures) {
        if (texture.mPool == eRenderPoolDefault)
            return eRenderFailed;
    }
    if (!ApplyParams(params))
        return eRenderFailed;
    ++mCounters.mResets;
    return eRenderOk;
}

void HeadlessRenderBackend::ReleaseDevice() {
    if (!mbDevice)
        return;
    mbDevice = false;
    mbInScene = false;
    mbLost = false;
    mTextures.clear();
    mDeclarations.clear();
    mBuffers.clear();
    mBackBuffer.clear();
    mWidth = 0;
    mHeight = 0;
    mbClearKnown = false;
    mbFrontInSync = false;
    ForgetStates();
    ++mCounters.mReleases;
}

RenderResult HeadlessRenderBackend::TestCooperativeLevel() {
    if (!mbDevice)
        return eRenderFailed;
    if (!mbLost)
        return eRenderOk;
    return mbResettable ? eRenderDeviceNotReset : eRenderDeviceLost;
}

void HeadlessRenderBackend::GetBackBufferSize(std::int32_t* width, std::int32_t* height) {
    if (width != nullptr)
        *width = mWidth;
    if (height != nullptr)
        *height = mHeight;
}

bool HeadlessRenderBackend::BeginScene() {
    if (!mbDevice || mbInScene)
        return false;
    mbInScene = true;
    ++mCounters.mScenes;
    return true;
}

void HeadlessRenderBackend::EndScene() {
    mbInScene = false;
}

RenderResult HeadlessRenderBackend::Present() {
    if (!mbDevice)
        return eRenderFailed;
    if (mbLost)
        return eRenderDeviceLost;
    if (mbFrontInSync && mFrontWidth == mWidth && mFrontHeight == mHeight &&
        mFrontBuffer.size() == mBackBuffer.size()) {
        // Whole rows from the first changed one to the last: one copy where the rows meet.
        if (!mChangedSincePresent.IsEmpty()) {
            const std::size_t first =
                static_cast<std::size_t>(mChangedSincePresent.mY0) * static_cast<std::size_t>(mWidth);
            const std::size_t end =
                static_cast<std::size_t>(mChangedSincePresent.mY1) * static_cast<std::size_t>(mWidth);
            std::copy(mBackBuffer.begin() + static_cast<std::ptrdiff_t>(first),
                      mBackBuffer.begin() + static_cast<std::ptrdiff_t>(end),
                      mFrontBuffer.begin() + static_cast<std::ptrdiff_t>(first));
        }
    } else {
        mFrontWidth = mWidth;
        mFrontHeight = mHeight;
        mFrontBuffer = mBackBuffer;
        mbFrontInSync = true;
    }
    mChangedSincePresent = {};
    ++mCounters.mPresents;
    return eRenderOk;
}

void HeadlessRenderBackend::Clear(std::uint32_t flags, std::uint32_t color, float, std::uint32_t) {
    if (!mbDevice)
        return;
    ++mCounters.mClears;
    ++mTargetCounts[mCurrentTarget].mClears;
    // A texture target keeps no pixels here; its clears are only counted.
    if ((flags & kRenderClearTarget) == 0 || mCurrentTarget != 0)
        return;
    const std::int32_t x0 = std::clamp(mViewport.mX, 0, mWidth);
    const std::int32_t y0 = std::clamp(mViewport.mY, 0, mHeight);
    const std::int32_t x1 =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{mViewport.mX} + mViewport.mWidth, x0, mWidth));
    const std::int32_t y1 = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{mViewport.mY} + mViewport.mHeight, y0, mHeight));
    const PixelRect area{x0, y0, x1, y1};
    if (area.IsEmpty())
        return;
    if (mbClearKnown && color == mClearColor && mCleared.Contains(area)) {
        // Only what was drawn since the last clear differs from the colour.
        const PixelRect redo = area.Intersect(mDrawnSinceClear);
        FillBackBuffer(redo, color);
        MarkChanged(redo, false);
        if (area.Contains(mDrawnSinceClear))
            mDrawnSinceClear = {};
        return;
    }
    FillBackBuffer(area, color);
    MarkChanged(area, false);
    mbClearKnown = true;
    mClearColor = color;
    mCleared = area;
    mDrawnSinceClear = {};
}

void HeadlessRenderBackend::SetViewport(const RenderBackendViewport& viewport) {
    mViewport = viewport;
}

void HeadlessRenderBackend::SetRenderState(RenderBackendState state, std::uint32_t value) {
    if (state < 0 || state >= eRenderBackendStateCount)
        return;
    ++mCounters.mStateChanges;
    mStates[static_cast<std::size_t>(state)] = value;
}

void HeadlessRenderBackend::SetSamplerState(int stage, RenderBackendSamplerState state, std::uint32_t value) {
    if (stage < 0 || stage >= kRenderTextureStageCount || state < 0 || state >= eRenderBackendSamplerStateCount)
        return;
    ++mCounters.mSamplerStateChanges;
    mSamplers[static_cast<std::size_t>(stage)][static_cast<std::size_t>(state)] = value;
}

void HeadlessRenderBackend::SetTexture(int stage, RenderTextureId texture) {
    if (stage < 0 || stage >= kRenderTextureStageCount)
        return;
    ++mCounters.mTextureBinds;
    mBound[static_cast<std::size_t>(stage)] = mTextures.count(texture) != 0 ? texture : 0;
}

std::uint64_t HeadlessRenderBackend::GetLevelBytes(std::int32_t format, std::int32_t width, std::int32_t height,
                                                   std::int32_t* pitch) {
    if (width <= 0 || height <= 0 || width > kMaxSurfaceSize || height > kMaxSurfaceSize)
        return 0;
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    std::uint64_t rowBytes = 0;
    std::uint64_t rows = 0;
    if (const int bpp = BytesPerPixel(format); bpp != 0) {
        rowBytes = w * static_cast<std::uint64_t>(bpp);
        rows = h;
    } else if (const int block = BytesPerBlock(format); block != 0) {
        rowBytes = ((w + 3) / 4) * static_cast<std::uint64_t>(block);
        rows = (h + 3) / 4;
    } else {
        return 0;
    }
    if (pitch != nullptr)
        *pitch = static_cast<std::int32_t>(rowBytes);
    return rowBytes * rows;
}

RenderTextureId HeadlessRenderBackend::CreateTexture(std::int32_t width, std::int32_t height, int levels,
                                                     std::int32_t format, RenderPool pool) {
    if (!mbDevice || levels < 1 || levels > 16 || GetLevelBytes(format, width, height, nullptr) == 0)
        return 0;
    Texture texture;
    texture.mWidth = width;
    texture.mHeight = height;
    texture.mFormat = format;
    texture.mPool = pool;
    for (int level = 0; level < levels; ++level) {
        std::int32_t pitch = 0;
        const std::uint64_t bytes =
            GetLevelBytes(format, std::max(width >> level, 1), std::max(height >> level, 1), &pitch);
        texture.mLevels.emplace_back(static_cast<std::size_t>(bytes), std::uint8_t{0});
        texture.mPitches.push_back(pitch);
    }
    const RenderTextureId id = mNextTexture++;
    mTextures.emplace(id, std::move(texture));
    ++mCounters.mTexturesCreated;
    return id;
}

namespace {

bool PassesAlphaTest(std::uint32_t function, std::uint32_t alpha, std::uint32_t reference) {
    switch (function) {
    case 1:
        return false;
    case 2:
        return alpha < reference;
    case 3:
        return alpha == reference;
    case 4:
        return alpha <= reference;
    case 5:
        return alpha > reference;
    case 6:
        return alpha != reference;
    case 7:
        return alpha >= reference;
    default:
        return true;
    }
}

// A blend factor for one channel: 1 zero, 2 one, 5 source alpha, 6 inverse source alpha; any
// other counts as one.
std::uint32_t Scale(std::uint32_t factor, std::uint32_t channel, std::uint32_t sourceAlpha) {
    switch (factor) {
    case 1:
        return 0;
    case 5:
        return channel * sourceAlpha / 255;
    case 6:
        return channel * (255 - sourceAlpha) / 255;
    default:
        return channel;
    }
}

} // namespace

void HeadlessRenderBackend::DrawTexturedRect(RenderTextureId texture, std::int32_t x, std::int32_t y,
                                             std::int32_t width, std::int32_t height, std::uint32_t tint) {
    if (!mbDevice || width <= 0 || height <= 0 || mCurrentTarget != 0)
        return;
    const Texture* source = FindTexture(texture);
    const bool readable = source != nullptr && !source->mLevels.empty() && source->mWidth > 0 && source->mHeight > 0 &&
                          (source->mFormat == eRenderFormatA8R8G8B8 || source->mFormat == eRenderFormatX8R8G8B8);
    const auto clampTo = [](std::int64_t value, std::int64_t low, std::int64_t high) {
        return static_cast<std::int32_t>(std::clamp(value, low, high));
    };
    const std::int32_t left = clampTo(std::max<std::int64_t>(x, mViewport.mX), 0, mWidth);
    const std::int32_t top = clampTo(std::max<std::int64_t>(y, mViewport.mY), 0, mHeight);
    const std::int32_t right = clampTo(
        std::min<std::int64_t>(std::int64_t{x} + width, std::int64_t{mViewport.mX} + mViewport.mWidth), left, mWidth);
    const std::int32_t bottom = clampTo(
        std::min<std::int64_t>(std::int64_t{y} + height, std::int64_t{mViewport.mY} + mViewport.mHeight), top, mHeight);
    const bool alphaTest = mStates[eRenderBackendAlphaTest] != 0;
    const bool blend = mStates[eRenderBackendBlend] != 0;
    MarkChanged({left, top, right, bottom}, true);
    for (std::int32_t py = top; py < bottom; ++py) {
        for (std::int32_t px = left; px < right; ++px) {
            std::uint32_t texel = 0xFFFFFFFFu;
            if (readable) {
                const std::int64_t u = (std::int64_t{px} - x) * source->mWidth / width;
                const std::int64_t v = (std::int64_t{py} - y) * source->mHeight / height;
                const std::uint8_t* row = source->mLevels[0].data() +
                                          static_cast<std::size_t>(v) * static_cast<std::size_t>(source->mPitches[0]);
                std::memcpy(&texel, row + 4 * static_cast<std::size_t>(u), 4);
                if (source->mFormat == eRenderFormatX8R8G8B8)
                    texel |= 0xFF000000u;
            }
            std::uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8)
                out |= (((texel >> shift) & 0xFFu) * ((tint >> shift) & 0xFFu) / 255u) << shift;
            const std::uint32_t alpha = out >> 24;
            if (alphaTest && !PassesAlphaTest(mStates[eRenderBackendAlphaFunction], alpha,
                                              mStates[eRenderBackendAlphaReference] & 0xFFu))
                continue;
            std::uint32_t& target = mBackBuffer[static_cast<std::size_t>(py) * static_cast<std::size_t>(mWidth) +
                                                static_cast<std::size_t>(px)];
            if (blend) {
                std::uint32_t mixed = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const std::uint32_t s = Scale(mStates[eRenderBackendSourceBlend], (out >> shift) & 0xFFu, alpha);
                    const std::uint32_t d =
                        Scale(mStates[eRenderBackendDestinationBlend], (target >> shift) & 0xFFu, alpha);
                    mixed |= std::min<std::uint32_t>(s + d, 255u) << shift;
                }
                out = mixed;
            }
            target = out;
        }
    }
}

bool HeadlessRenderBackend::LockTexture(RenderTextureId texture, int level, void** bits, std::int32_t* pitch) {
    const auto found = mTextures.find(texture);
    if (mbFailLocks || found == mTextures.end() || level < 0 ||
        level >= static_cast<int>(found->second.mLevels.size()) || (found->second.mLockedLevels & (1 << level)) != 0)
        return false;
    found->second.mLockedLevels |= 1 << level;
    if (bits != nullptr)
        *bits = found->second.mLevels[static_cast<std::size_t>(level)].data();
    if (pitch != nullptr)
        *pitch = found->second.mPitches[static_cast<std::size_t>(level)];
    return true;
}

void HeadlessRenderBackend::UnlockTexture(RenderTextureId texture, int level) {
    const auto found = mTextures.find(texture);
    if (found != mTextures.end() && level >= 0 && level < 16)
        found->second.mLockedLevels &= ~(1 << level);
}

void HeadlessRenderBackend::ReleaseTexture(RenderTextureId texture) {
    if (mTextures.erase(texture) == 0)
        return;
    if (mCurrentTarget == texture)
        mCurrentTarget = 0;
    for (RenderTextureId& bound : mBound) {
        if (bound == texture)
            bound = 0;
    }
}

void HeadlessRenderBackend::EvictManagedResources() {
    ++mCounters.mEvictions;
}

RenderVertexDeclarationId HeadlessRenderBackend::CreateVertexDeclaration(std::uint32_t attributeMask) {
    if (!mbDevice)
        return 0;
    const RenderVertexDeclarationId id = mNextDeclaration++;
    mDeclarations.emplace(id, attributeMask);
    ++mCounters.mVertexDeclarationsCreated;
    return id;
}

void HeadlessRenderBackend::ReleaseVertexDeclaration(RenderVertexDeclarationId declaration) {
    mDeclarations.erase(declaration);
    if (mCurrentDeclaration == declaration)
        mCurrentDeclaration = 0;
}

void HeadlessRenderBackend::SetVertexDeclaration(RenderVertexDeclarationId declaration) {
    mCurrentDeclaration = mDeclarations.count(declaration) != 0 ? declaration : 0;
}

void HeadlessRenderBackend::DrawPrimitive(int, std::uint32_t, std::uint32_t primitiveCount) {
    if (!mbDevice)
        return;
    ++mCounters.mDraws;
    mCounters.mPrimitives += primitiveCount;
    TargetCounts& counts = mTargetCounts[mCurrentTarget];
    ++counts.mDraws;
    counts.mPrimitives += primitiveCount;
}

bool HeadlessRenderBackend::SetRenderTarget(RenderTextureId texture) {
    if (!mbDevice || (texture != 0 && mTextures.find(texture) == mTextures.end()))
        return false;
    mCurrentTarget = texture;
    return true;
}

int HeadlessRenderBackend::GetTargetDrawCount(RenderTextureId target) const {
    const auto found = mTargetCounts.find(target);
    return found != mTargetCounts.end() ? found->second.mDraws : 0;
}

std::uint64_t HeadlessRenderBackend::GetTargetPrimitiveCount(RenderTextureId target) const {
    const auto found = mTargetCounts.find(target);
    return found != mTargetCounts.end() ? found->second.mPrimitives : 0;
}

int HeadlessRenderBackend::GetTargetClearCount(RenderTextureId target) const {
    const auto found = mTargetCounts.find(target);
    return found != mTargetCounts.end() ? found->second.mClears : 0;
}

bool HeadlessRenderBackend::GetFrontBufferData(std::vector<std::uint32_t>* pixels, std::int32_t* width,
                                               std::int32_t* height) {
    if (mFrontBuffer.empty() || pixels == nullptr)
        return false;
    *pixels = mFrontBuffer;
    if (width != nullptr)
        *width = mFrontWidth;
    if (height != nullptr)
        *height = mFrontHeight;
    return true;
}

bool HeadlessRenderBackend::ReadBackBuffer(std::vector<std::uint32_t>* pixels, std::int32_t* width,
                                           std::int32_t* height) {
    if (!mbDevice || pixels == nullptr)
        return false;
    *pixels = mBackBuffer;
    if (width != nullptr)
        *width = mWidth;
    if (height != nullptr)
        *height = mHeight;
    return true;
}

RenderBufferId HeadlessRenderBackend::CreateBuffer(const void* data, std::uint32_t bytes) {
    if (!mbDevice || data == nullptr || bytes == 0)
        return 0;
    const auto* first = static_cast<const std::uint8_t*>(data);
    const RenderBufferId id = mNextBuffer++;
    mBuffers[id].assign(first, first + bytes);
    ++mCounters.mBuffersCreated;
    return id;
}

bool HeadlessRenderBackend::UpdateBuffer(RenderBufferId buffer, const void* data, std::uint32_t bytes) {
    const auto found = mBuffers.find(buffer);
    if (!mbDevice || found == mBuffers.end() || data == nullptr || bytes == 0)
        return false;
    const auto* first = static_cast<const std::uint8_t*>(data);
    found->second.assign(first, first + bytes);
    ++mCounters.mBufferUpdates;
    return true;
}

void HeadlessRenderBackend::ReleaseBuffer(RenderBufferId buffer) {
    mBuffers.erase(buffer);
}

const std::vector<std::uint8_t>* HeadlessRenderBackend::FindBuffer(RenderBufferId buffer) const {
    const auto found = mBuffers.find(buffer);
    return found != mBuffers.end() ? &found->second : nullptr;
}
