#include "render/Z4Texture.h"

#include "core/ByteOrder.h"
#include "core/Console.h"
#include "core/GameEngineCore.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "render/DdsImage.h"
#include "render/RenderDevice.h"
#include "resources/HandleObjectInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One channel of a ramp colour as a byte.
std::uint32_t ChannelByte(float value) {
    const float scaled = value * 255.0f;
    // Not a number counts as 0.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255u : static_cast<std::uint32_t>(scaled);
}

// A texel position in 8.8 fixed point: trunc(value), kept inside what the loops can reach.
std::int64_t FixedPoint(float value) {
    if (!(value > 0.0f))
        return 0;
    return value >= 1073741824.0f ? 1073741824 : static_cast<std::int64_t>(value);
}

bool IsFinite(const Vector2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

Z4Texture::Z4Texture(const Z4Texture& other)
    : Z4RenderResource(other), mSamplerState(other.mSamplerState), mName(other.mName), mImportName(other.mImportName),
      mToolProps(other.mToolProps), mbHasTextureData(other.mbHasTextureData), mbIsMipMapped(other.mbIsMipMapped),
      mbEmbedMipMaps(other.mbEmbedMipMaps), mbWiiForceUncompressed(other.mbWiiForceUncompressed),
      mbAlphaHDR(other.mbAlphaHDR), mbEncrypted(other.mbEncrypted), mbEnablePreview(other.mbEnablePreview),
      mbForcePreviewRebuild(other.mbForcePreviewRebuild), mNumMipLevels(other.mNumMipLevels),
      mD3DFormat(other.mD3DFormat), mWidth(other.mWidth), mHeight(other.mHeight), mWiiForceWidth(other.mWiiForceWidth),
      mWiiForceHeight(other.mWiiForceHeight), mType(other.mType), mTextureDataFormats(other.mTextureDataFormats),
      mTplTexutreDataSize(other.mTplTexutreDataSize), mTplAlphaDataSize(other.mTplAlphaDataSize),
      mJPEGTextureDataSize(other.mJPEGTextureDataSize), mAlphaMode(other.mAlphaMode),
      mWiiTextureFormat(other.mWiiTextureFormat), mDetailMapBrightness(other.mDetailMapBrightness),
      mNormalMapFmt(other.mNormalMapFmt), mTextureData(other.mTextureData), mGridWidth(other.mGridWidth),
      mGridHeight(other.mGridHeight), mGridPixels(other.mGridPixels), mImageFormat(other.mImageFormat),
      mImageLevels(other.mImageLevels), mbCubeImage(other.mbCubeImage) {}

Z4Texture::~Z4Texture() {
    ReleaseDeviceObjects();
}

Z4Texture* Z4Texture::GetSubTexture(float) const {
    return mpSubTextures[0];
}

RenderTextureId Z4Texture::GetDeviceTexture() {
    if (mDeviceTexture != 0 || !RenderDevice::IsCreated())
        return mDeviceTexture;
    if (!mGridPixels.empty())
        MakeDeviceTextureFromGrid();
    else if (mImageFormat != 0)
        MakeDeviceTextureFromImage();
    else if (mbCubeImage)
        MakeDeviceTextureFromCube();
    return mDeviceTexture;
}

void Z4Texture::ReleaseDeviceObjects() {
    if (mDeviceTexture != 0) {
        RenderDevice::ForgetTexture(this);
        RenderBackend::Get().ReleaseTexture(mDeviceTexture);
        mDeviceTexture = 0;
    }
    Z4RenderResource::ReleaseDeviceObjects();
}

void Z4Texture::ReleaseData() {
    ReleaseDeviceObjects();
    mTextureData.Clear();
    ClearGrid();
    mImageFormat = 0;
    mImageLevels = 0;
    mbCubeImage = false;
    mbHasTextureData = false;
}

void Z4Texture::ClearGrid() {
    mGridWidth = 0;
    mGridHeight = 0;
    mGridPixels.clear();
    mGridPixels.shrink_to_fit();
}

bool Z4Texture::MakeDeviceTextureFromGrid() {
    RenderBackend& backend = RenderBackend::Get();
    const RenderTextureId id =
        backend.CreateTexture(mGridWidth, mGridHeight, 1, eRenderFormatA8R8G8B8, eRenderPoolManaged);
    if (id == 0)
        return false;
    void* bits = nullptr;
    std::int32_t pitch = 0;
    if (!backend.LockTexture(id, 0, &bits, &pitch) || bits == nullptr || pitch < mGridWidth * 4) {
        backend.ReleaseTexture(id);
        return false;
    }
    for (std::int32_t y = 0; y < mGridHeight; ++y) {
        auto* row = static_cast<std::uint8_t*>(bits) + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch);
        const std::uint32_t* source =
            mGridPixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(mGridWidth);
        for (std::int32_t x = 0; x < mGridWidth; ++x)
            StoreLE32(row + 4 * x, source[x]);
    }
    backend.UnlockTexture(id, 0);
    mDeviceTexture = id;
    JoinResourceList(eRenderPoolManaged);
    SetSize(std::int64_t{mGridWidth} * mGridHeight * 4);
    return true;
}

bool Z4Texture::MakeDeviceTextureFromImage() {
    DdsImage image;
    if (mTextureData.mpData == nullptr ||
        !DdsImage::Read(mTextureData.mpData, static_cast<std::size_t>(mTextureData.mDataSize), &image, nullptr) ||
        image.mFormat == 0)
        return false;
    RenderBackend& backend = RenderBackend::Get();
    const RenderTextureId id =
        backend.CreateTexture(image.mWidth, image.mHeight, image.mLevels, image.mFormat, eRenderPoolManaged);
    if (id == 0)
        return false;
    const std::uint8_t* source = mTextureData.mpData + image.mDataOffset;
    std::int64_t total = 0;
    for (int level = 0; level < image.mLevels; ++level) {
        const std::int32_t w = std::max(image.mWidth >> level, 1);
        const std::int32_t h = std::max(image.mHeight >> level, 1);
        const std::uint64_t bytes = DdsImage::GetCompressedLevelBytes(image.mFormat, w, h);
        const std::uint64_t rows = (static_cast<std::uint64_t>(h) + 3) / 4;
        const std::uint64_t rowBytes = bytes / rows;
        void* bits = nullptr;
        std::int32_t pitch = 0;
        if (!backend.LockTexture(id, level, &bits, &pitch) || bits == nullptr ||
            static_cast<std::uint64_t>(pitch) < rowBytes) {
            backend.ReleaseTexture(id);
            return false;
        }
        for (std::uint64_t r = 0; r < rows; ++r)
            std::memcpy(static_cast<std::uint8_t*>(bits) + r * static_cast<std::uint64_t>(pitch), source + r * rowBytes,
                        rowBytes);
        backend.UnlockTexture(id, level);
        source += bytes;
        total += static_cast<std::int64_t>(bytes);
    }
    mDeviceTexture = id;
    JoinResourceList(eRenderPoolManaged);
    SetSize(total);
    return true;
}

bool Z4Texture::MakeDeviceTextureFromCube() {
    // The faces are decoded only here: the texture keeps its stored bytes, not six grids.
    DdsImage image;
    if (mTextureData.mpData == nullptr ||
        !DdsImage::ReadCubeFaces(mTextureData.mpData, static_cast<std::size_t>(mTextureData.mDataSize), &image,
                                 nullptr))
        return false;
    const RenderTextureId id = RenderBackend::Get().CreateCubeTexture(image.mWidth, image.mPixels.data());
    if (id == 0)
        return false;
    mDeviceTexture = id;
    JoinResourceList(eRenderPoolManaged);
    SetSize(std::int64_t{image.mWidth} * image.mHeight * 4 * 6);
    return true;
}

bool Z4Texture::DecodeImage(const char** reason) {
    ClearGrid();
    mImageFormat = 0;
    mImageLevels = 0;
    mbCubeImage = false;
    DdsImage image;
    const std::size_t size = mTextureData.mpData != nullptr && mTextureData.mDataSize > 0
                                 ? static_cast<std::size_t>(mTextureData.mDataSize)
                                 : 0;
    if (!DdsImage::Read(mTextureData.mpData, size, &image, reason))
        return false;
    if (image.HasGrid()) {
        mGridWidth = image.mWidth;
        mGridHeight = image.mHeight;
        mGridPixels = std::move(image.mPixels);
    } else {
        mImageFormat = image.mFormat;
        mImageLevels = image.mLevels;
        mbCubeImage = image.mbCube;
    }
    return true;
}

bool Z4Texture::SetPixels(std::int32_t width, std::int32_t height, const std::uint32_t* pixels, bool alpha) {
    BinaryBuffer image;
    if (!DdsImage::Write(width, height, pixels, alpha, &image))
        return false;
    // Copied before anything is released: the pixels may be this texture's own grid.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint32_t> grid(pixels, pixels + count);
    if (!alpha) {
        for (std::uint32_t& pixel : grid)
            pixel |= 0xFF000000u;
    }
    ReleaseData();
    mGridPixels = std::move(grid);
    mGridWidth = width;
    mGridHeight = height;
    mTextureData = std::move(image);
    mbHasTextureData = true;
    mWidth = static_cast<std::uint32_t>(width);
    mHeight = static_cast<std::uint32_t>(height);
    mD3DFormat = alpha ? eRenderFormatA8R8G8B8 : eRenderFormatX8R8G8B8;
    mNumMipLevels = 1;
    mbIsMipMapped = false;
    if (RenderDevice::IsCreated() && !MakeDeviceTextureFromGrid()) {
        ReleaseData();
        return false;
    }
    return true;
}

bool Z4Texture::UpdatePixels(std::int32_t width, std::int32_t height, const std::uint32_t* pixels, bool alpha) {
    const std::int32_t format = alpha ? eRenderFormatA8R8G8B8 : eRenderFormatX8R8G8B8;
    if (mDeviceTexture == 0 || mGridWidth != width || mGridHeight != height || mD3DFormat != format ||
        mGridPixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return SetPixels(width, height, pixels, alpha);
    void* bits = nullptr;
    std::int32_t pitch = 0;
    if (!Lock(0, &bits, &pitch) || bits == nullptr || pitch < width * 4)
        return SetPixels(width, height, pixels, alpha);
    const std::uint32_t opaque = alpha ? 0u : 0xFF000000u;
    for (std::int32_t y = 0; y < height; ++y) {
        auto* row = static_cast<std::uint8_t*>(bits) + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch);
        const std::size_t first = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t pixel = pixels[first + static_cast<std::size_t>(x)] | opaque;
            mGridPixels[first + static_cast<std::size_t>(x)] = pixel;
            StoreLE32(row + 4 * x, pixel);
        }
    }
    Unlock(0);
    // The stored image follows, so a copy or a save shows the same picture.
    BinaryBuffer image;
    if (DdsImage::Write(width, height, mGridPixels.data(), alpha, &image))
        mTextureData = std::move(image);
    return true;
}

bool Z4Texture::CreateLockable(std::int32_t width, std::int32_t height, void** buffer, std::int32_t* pitch) {
    ReleaseData();
    if (!RenderDevice::IsCreated())
        return false;
    RenderBackend& backend = RenderBackend::Get();
    const RenderTextureId id = backend.CreateTexture(width, height, 1, eRenderFormatL8, eRenderPoolManaged);
    if (id == 0)
        return false;
    void* bits = nullptr;
    std::int32_t rowPitch = 0;
    if (!backend.LockTexture(id, 0, &bits, &rowPitch)) {
        backend.ReleaseTexture(id);
        return false;
    }
    backend.UnlockTexture(id, 0);
    if (buffer != nullptr)
        *buffer = bits;
    if (pitch != nullptr)
        *pitch = rowPitch;
    mDeviceTexture = id;
    JoinResourceList(eRenderPoolManaged);
    SetSize(std::int64_t{rowPitch} * height);
    mWidth = static_cast<std::uint32_t>(width);
    mHeight = static_cast<std::uint32_t>(height);
    mD3DFormat = eRenderFormatL8;
    mNumMipLevels = 1;
    mbIsMipMapped = false;
    return true;
}

bool Z4Texture::Lock(int level, void** buffer, std::int32_t* pitch) {
    const RenderTextureId id = GetDeviceTexture();
    return id != 0 && RenderBackend::Get().LockTexture(id, level, buffer, pitch);
}

void Z4Texture::Unlock(int level) {
    if (mDeviceTexture != 0)
        RenderBackend::Get().UnlockTexture(mDeviceTexture, level);
}

bool Z4Texture::CreateBandedRamp(Z4Texture* texture, std::int32_t width, std::int32_t height, const Color& start,
                                 const Color& end, std::int32_t bands) {
    if (texture == nullptr)
        return false;
    texture->ReleaseData();
    if (bands <= 0 || bands > width || height <= 0 || width > DdsImage::kMaxSide || height > DdsImage::kMaxSide)
        return false;
    // Each band is the previous one plus the step; one band has no step to take.
    std::vector<std::uint32_t> bandPixels;
    Color colour = start;
    Color step(0.0f, 0.0f, 0.0f, 0.0f);
    if (bands > 1) {
        const auto divisor = static_cast<float>(bands - 1);
        step = Color((end.r - start.r) / divisor, (end.g - start.g) / divisor, (end.b - start.b) / divisor,
                     (end.a - start.a) / divisor);
    }
    for (std::int32_t band = 0; band < bands; ++band) {
        bandPixels.push_back(0xFF000000u | ChannelByte(colour.r) << 16 | ChannelByte(colour.g) << 8 |
                             ChannelByte(colour.b));
        colour = colour + step;
    }
    const std::int32_t bandWidth = (width + bands - 1) / bands;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                bandPixels[static_cast<std::size_t>(x / bandWidth)];
    }
    return texture->SetPixels(width, height, pixels.data(), true);
}

bool Z4Texture::CaptureFrame() {
    std::vector<std::uint32_t> front;
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!RenderBackend::Get().GetFrontBufferData(&front, &width, &height) || width <= 0 || height <= 0 ||
        front.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return false;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kCaptureSize) * kCaptureSize);
    for (std::int32_t y = 0; y < kCaptureSize; ++y) {
        const std::int64_t sy = std::int64_t{y} * height / kCaptureSize;
        for (std::int32_t x = 0; x < kCaptureSize; ++x) {
            const std::int64_t sx = std::int64_t{x} * width / kCaptureSize;
            pixels[static_cast<std::size_t>(y) * kCaptureSize + static_cast<std::size_t>(x)] =
                front[static_cast<std::size_t>(sy * width + sx)];
        }
    }
    return SetPixels(kCaptureSize, kCaptureSize, pixels.data(), false);
}

std::uint32_t Z4Texture::GetPixel(float u, float v) const {
    if (mGridPixels.empty())
        return 0;
    const float x = static_cast<float>(mGridWidth) * u;
    const float y = static_cast<float>(mGridHeight) * v;
    // Truncation toward zero: anything above -1 and below the size is a cell.
    if (!(x > -1.0f && x < static_cast<float>(mGridWidth) && y > -1.0f && y < static_cast<float>(mGridHeight)))
        return 0;
    const auto column = static_cast<std::size_t>(static_cast<std::int32_t>(x));
    const auto row = static_cast<std::size_t>(static_cast<std::int32_t>(y));
    return mGridPixels[row * static_cast<std::size_t>(mGridWidth) + column];
}

std::int32_t Z4Texture::CountOverlappingOpaquePixels(const Z4Texture* a, const Vector2& posA, const Vector2& sizeA,
                                                     const Z4Texture* b, const Vector2& posB, const Vector2& sizeB) {
    if (a == nullptr || b == nullptr || a->mGridPixels.empty() || b->mGridPixels.empty())
        return 0;
    if (!IsFinite(posA) || !IsFinite(sizeA) || !IsFinite(posB) || !IsFinite(sizeB) || !(sizeA.x > 0.0f) ||
        !(sizeA.y > 0.0f) || !(sizeB.x > 0.0f) || !(sizeB.y > 0.0f))
        return 0;
    const float aLeft = posA.x;
    const float aRight = posA.x + sizeA.x;
    const float aTop = posA.y;
    const float aBottom = posA.y + sizeA.y;
    const float bLeft = posB.x;
    const float bRight = posB.x + sizeB.x;
    const float bTop = posB.y;
    const float bBottom = posB.y + sizeB.y;
    if (aLeft > bRight || bLeft > aRight || aTop > bBottom || bTop > aBottom)
        return 0;
    const float left = std::max(aLeft, bLeft);
    const float right = std::min(aRight, bRight);
    const float top = std::max(aTop, bTop);
    const float bottom = std::min(aBottom, bBottom);

    const float aDensityX = static_cast<float>(a->mGridWidth) / sizeA.x;
    const float aDensityY = static_cast<float>(a->mGridHeight) / sizeA.y;
    const float bDensityX = static_cast<float>(b->mGridWidth) / sizeB.x;
    const float bDensityY = static_cast<float>(b->mGridHeight) / sizeB.y;
    // The denser texture steps one texel (256); the other a fraction of one, at least 1/256 so
    // that the walk always moves on.
    const auto steps = [](float densityA, float densityB, std::int64_t* stepA, std::int64_t* stepB) {
        if (densityA >= densityB) {
            *stepA = 256;
            *stepB = FixedPoint(256.0f * (densityB / densityA));
        } else {
            *stepB = 256;
            *stepA = FixedPoint(256.0f * (densityA / densityB));
        }
        *stepA = std::max<std::int64_t>(*stepA, 1);
        *stepB = std::max<std::int64_t>(*stepB, 1);
    };
    std::int64_t aStepX = 0;
    std::int64_t bStepX = 0;
    std::int64_t aStepY = 0;
    std::int64_t bStepY = 0;
    steps(aDensityX, bDensityX, &aStepX, &bStepX);
    steps(aDensityY, bDensityY, &aStepY, &bStepY);

    const std::int64_t aStartX = FixedPoint((left - aLeft) * aDensityX * 256.0f);
    const std::int64_t bStartX = FixedPoint((left - bLeft) * bDensityX * 256.0f);
    const std::int64_t aStartY = FixedPoint((top - aTop) * aDensityY * 256.0f);
    const std::int64_t bStartY = FixedPoint((top - bTop) * bDensityY * 256.0f);
    const std::int64_t aEndX = FixedPoint((right - aLeft) * aDensityX * 256.0f);
    const std::int64_t aEndY = FixedPoint((bottom - aTop) * aDensityY * 256.0f);

    // Positions past the last texel (rounding) read as transparent.
    const auto opaque = [](const Z4Texture* texture, std::int64_t column, std::int64_t row) {
        if (column >= texture->mGridWidth || row >= texture->mGridHeight)
            return false;
        const std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(texture->mGridWidth) +
                                  static_cast<std::size_t>(column);
        return (texture->mGridPixels[index] >> 24) != 0;
    };
    std::int32_t count = 0;
    for (std::int64_t aRow = aStartY, bRow = bStartY; aRow < aEndY; aRow += aStepY, bRow += bStepY) {
        for (std::int64_t aColumn = aStartX, bColumn = bStartX; aColumn < aEndX; aColumn += aStepX, bColumn += bStepX) {
            if (opaque(a, aColumn >> 8, aRow >> 8) && opaque(b, bColumn >> 8, bRow >> 8))
                ++count;
        }
    }
    return count;
}

void Z4Texture::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Z4Texture> b(description);
    b.Flags(kMetaClassSetOnly200000).Extension("d3dtx");
    b.Operation<eMetaOpSetObjectName>(&MetaOperation_SetObjectName);
    b.Operation<eMetaOpGetLength>(&MetaOperation_GetLength);
    b.Operation<eMetaOpPlay>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpAddToCache>(&MetaOperation_AddToCache);
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Member<&Z4Texture::mSamplerState>("mSamplerState");
    b.Member<&Z4Texture::mName>("mName");
    b.Member<&Z4Texture::mImportName>("mImportName");
    b.Member<&Z4Texture::mToolProps>("mToolProps", kMetaMemberSetOnly20);
    b.Member<&Z4Texture::mbHasTextureData>("mbHasTextureData");
    b.Member<&Z4Texture::mbIsMipMapped>("mbIsMipMapped");
    b.Member<&Z4Texture::mbEmbedMipMaps>("mbEmbedMipMaps");
    b.Member<&Z4Texture::mNumMipLevels>("mNumMipLevels");
    b.EnumMember<&Z4Texture::mD3DFormat>("mD3DFormat");
    b.Member<&Z4Texture::mWidth>("mWidth");
    b.Member<&Z4Texture::mHeight>("mHeight");
    b.Member<&Z4Texture::mWiiForceWidth>("mWiiForceWidth");
    b.Member<&Z4Texture::mWiiForceHeight>("mWiiForceHeight");
    b.Member<&Z4Texture::mbWiiForceUncompressed>("mbWiiForceUncompressed");
    b.Member<&Z4Texture::mType>("mType");
    b.Member<&Z4Texture::mTextureDataFormats>("mTextureDataFormats");
    b.Member<&Z4Texture::mTplTexutreDataSize>("mTplTexutreDataSize");
    b.Member<&Z4Texture::mTplAlphaDataSize>("mTplAlphaDataSize");
    b.Member<&Z4Texture::mJPEGTextureDataSize>("mJPEGTextureDataSize");
    // Lists are built by prepending: the last listed heads the list.
    b.EnumMember<&Z4Texture::mAlphaMode>("mAlphaMode", {{"eTxAlphaUnkown", eTxAlphaUnkown},
                                                        {"eTxNoAlpha", eTxNoAlpha},
                                                        {"eTxAlphaTest", eTxAlphaTest},
                                                        {"eTxAlphaBlend", eTxAlphaBlend}});
    b.EnumMember<&Z4Texture::mWiiTextureFormat>("mWiiTextureFormat", {{"eTxWiiFormatDefault", eTxWiiFormatDefault},
                                                                      {"eTxWiiFormatAlphaOnly", eTxWiiFormatAlphaOnly},
                                                                      {"eTxWiiFormatRGBA24", eTxWiiFormatRGBA24}});
    b.Member<&Z4Texture::mbAlphaHDR>("mbAlphaHDR");
    b.Member<&Z4Texture::mbEncrypted>("mbEncrypted");
    b.Member<&Z4Texture::mDetailMapBrightness>("mDetailMapBrightness");
    b.Member<&Z4Texture::mNormalMapFmt>("mNormalMapFmt");
    b.Member<&Z4Texture::mbEnablePreview>("mbEnablePreview", kMetaMemberNotSerialized);
    b.Member<&Z4Texture::mbForcePreviewRebuild>("mbForcePreviewRebuild", kMetaMemberNotSerialized);
}

MetaOpResult Z4Texture::MetaOperation_SetObjectName(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                    void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    static_cast<Z4Texture*>(object)->mName = *static_cast<const String*>(userData);
    return eMetaOp_Succeed;
}

MetaOpResult Z4Texture::MetaOperation_GetLength(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    if (userData == nullptr)
        return eMetaOp_Fail;
    *static_cast<float*>(userData) = -1.0f;
    return eMetaOp_Succeed;
}

MetaOpResult Z4Texture::MetaOperation_AddToCache(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                 void* userData) {
    auto* texture = static_cast<Z4Texture*>(object);
    auto* record = static_cast<HandleObjectInfo*>(userData);
    if (texture == nullptr || record == nullptr)
        return eMetaOp_Fail;
    record->SetHeapSize(kCacheHeapBytes);
    record->SetVramSize(static_cast<std::uint64_t>(texture->GetSize()));
    return eMetaOp_Succeed;
}

MetaOpResult Z4Texture::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData) {
    auto* texture = static_cast<Z4Texture*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (texture == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    if (stream->IsWrite() && texture->mbHasTextureData && texture->mTextureData.mpData == nullptr &&
        !texture->mGridPixels.empty())
        DdsImage::Write(texture->mGridWidth, texture->mGridHeight, texture->mGridPixels.data(), true,
                        &texture->mTextureData);
    if (stream->IsRead())
        texture->ReleaseDeviceObjects();
    bool ok = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
    if (!texture->mbHasTextureData) {
        if (stream->IsRead())
            texture->ReleaseData();
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    ok &= Meta::PerformSerialize(&texture->mTextureData, GetMetaClassDescription<BinaryBuffer>(), nullptr, *stream) !=
          eMetaOp_Fail;
    if (stream->IsWrite())
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    if (!ok) {
        texture->ReleaseData();
        return eMetaOp_Fail;
    }
    const char* reason = nullptr;
    if (!texture->DecodeImage(&reason)) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kRender, "Z4Texture: \"%s\": the image is refused: %s.\n",
                   stream->GetFullName().c_str(), reason != nullptr ? reason : "unreadable");
        texture->ReleaseData();
        return eMetaOp_Fail;
    }
    // Elsewhere the device texture waits for the first use on the main thread.
    if (RenderDevice::IsCreated() && IsMainThread())
        texture->GetDeviceTexture();
    return eMetaOp_Succeed;
}
