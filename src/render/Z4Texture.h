#pragma once

#include "core/String.h"
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "meta/Flags.h"
#include "meta/Long32.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "render/BinaryBuffer.h"
#include "render/ToolProps.h"
#include "render/Z4RenderResource.h"
#include "render/Z4SamplerStateBlock.h"

#include <cstdint>
#include <vector>

// A texture resource ("d3dtx"): its registered members, its image, the pixel grid scripts read,
// and the device texture made from them.
//
// Stored form (operation eMetaOpSerialize): the members by the default walk, in chain order (which is not the
// order of the fields below), then, only when mbHasTextureData is true, the image as a u32 byte
// count and a DDS file (render/DdsImage.h). Reading decodes an uncompressed image into the pixel
// grid and keeps any other as its bytes; a malformed image leaves the texture without image,
// grid or device texture, with one console line on "Render", and the read answers 0. A read on
// the main thread while the device exists makes the device texture at once; otherwise it is
// made when first asked for. Reading a texture that holds no device texture is safe on any
// thread.
//
// Copies take their own copy of the image and grid, hold no device texture (0 bytes of video
// memory) and no sub-textures.
//
// Everything that touches the device texture is main thread only.
class Z4Texture : public Z4RenderResource {
public:
    enum AlphaMode : int {
        eTxAlphaUnkown = -1,
        eTxNoAlpha = 0,
        eTxAlphaTest = 1,
        eTxAlphaBlend = 2,
    };
    enum WiiTextureFormat : int {
        eTxWiiFormatDefault = 0,
        eTxWiiFormatAlphaOnly = 1,
        eTxWiiFormatRGBA24 = 2,
    };

    // The heap size a texture reports to its cache record; its pixels count as video memory.
    static constexpr std::uint64_t kCacheHeapBytes = 256;

    Z4Texture() = default;
    Z4Texture(const Z4Texture& other);
    Z4Texture& operator=(const Z4Texture&) = delete;
    ~Z4Texture() override;

    // The first of the two sub-textures the device may attach; null when unset. The level of
    // detail is not read.
    Z4Texture* GetSubTexture(float lod) const;

    // The device texture, made from the image or grid when there is none yet and the device
    // exists; 0 when there is nothing to make it from or it cannot be made.
    RenderTextureId GetDeviceTexture();
    // Drops the device texture (0 bytes of video memory); the image and grid stay, so it can be
    // made again.
    void ReleaseDeviceObjects() override;
    // Drops the device texture, the image and the grid; mbHasTextureData becomes false.
    void ReleaseData();

    // Replaces the contents by a width x height, one-level, 8-bit single-channel managed device
    // texture that the movie decoder writes through Lock. *buffer and *pitch get
    // the level's bytes and row pitch as a lock gives them, for the decoder's records; write
    // only between Lock and Unlock. False, with no data, when the device cannot make it.
    bool CreateLockable(std::int32_t width, std::int32_t height, void** buffer, std::int32_t* pitch);
    // The bytes and row pitch of a level of the device texture until Unlock. False when there
    // is no device texture or the level cannot be locked.
    bool Lock(int level, void** buffer, std::int32_t* pitch);
    void Unlock(int level);

    // Replaces the contents by a width x height, one-level, 32-bit ARGB texture whose every row
    // holds bands of ceil(width / bands) columns: the first band has the start colour, each
    // next one the previous plus (end - start) / (bands - 1); alpha 255; each channel
    // trunc(value x 255), clamped to 0..255. One band is the start colour. Bands 0 or more than
    // the width: no data at all (false). A device texture that cannot be locked is dropped with
    // the rest (false).
    static bool CreateBandedRamp(Z4Texture* texture, std::int32_t width, std::int32_t height, const Color& start,
                                 const Color& end, std::int32_t bands);

    // Replaces the contents by a 256 x 256 X8R8G8B8 copy of the picture last presented (the
    // window's client area when windowed), point-sampled; the image is stored with the texture.
    // False, and nothing changes, when there is no picture.
    bool CaptureFrame();
    static constexpr std::int32_t kCaptureSize = 256;

    // Replaces the contents by the pixels (ARGB words, top row first) as a one-level 32-bit
    // texture, stored as an A8R8G8B8 image (X8R8G8B8 without alpha). False for a size outside
    // what an image may have.
    bool SetPixels(std::int32_t width, std::int32_t height, const std::uint32_t* pixels, bool alpha);
    // SetPixels for a picture that changes every frame (a movie's): a texture that already holds
    // a grid of that size and kind keeps its device texture and has its pixels written over,
    // image and grid included.
    bool UpdatePixels(std::int32_t width, std::int32_t height, const std::uint32_t* pixels, bool alpha);

    // The pixel grid: 0 x 0 without one.
    std::int32_t GetGridWidth() const { return mGridWidth; }
    std::int32_t GetGridHeight() const { return mGridHeight; }
    const std::vector<std::uint32_t>& GetGridPixels() const { return mGridPixels; }
    // The pixel (an ARGB word: bytes blue, green, red, alpha) at column trunc(width x u), row
    // trunc(height x v); 0 without a grid or outside it.
    std::uint32_t GetPixel(float u, float v) const;
    // Places texture A at posA with sizeA and B at posB with sizeB, and counts the samples of
    // their overlap where both pixels have a non-zero alpha (8.8 fixed-point sampling, the
    // denser texture stepping one texel). 0 without both grids, for no overlap, and for sizes
    // or places that are not finite positive numbers.
    static std::int32_t CountOverlappingOpaquePixels(const Z4Texture* a, const Vector2& posA, const Vector2& sizeA,
                                                     const Z4Texture* b, const Vector2& posB, const Vector2& sizeB);

    static void RegisterMetaClass(MetaClassDescription* description);

    // 22 (user data: the resource name, String): mName becomes it. 1.
    static MetaOpResult MetaOperation_SetObjectName(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);
    // 11 (user data: float out): always -1.
    static MetaOpResult MetaOperation_GetLength(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // 0 (user data: the HandleObjectInfo): a heap size of 256 bytes and, as video memory, the
    // bytes the texture's device objects take. 1.
    static MetaOpResult MetaOperation_AddToCache(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);
    // 20 (user data: the MetaStream); see above. 1 when the walk and the data succeeded.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    Z4SamplerStateBlock mSamplerState;
    String mName;
    String mImportName;
    ToolProps mToolProps;
    bool mbHasTextureData = false;
    bool mbIsMipMapped = false;
    bool mbEmbedMipMaps = false;
    bool mbWiiForceUncompressed = false;
    bool mbAlphaHDR = false;
    bool mbEncrypted = false;
    bool mbEnablePreview = false;       // not stored
    bool mbForcePreviewRebuild = false; // not stored
    std::uint32_t mNumMipLevels = 0;
    std::int32_t mD3DFormat = 0;
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
    std::uint32_t mWiiForceWidth = 0;
    std::uint32_t mWiiForceHeight = 0;
    std::int32_t mType = 0;
    Flags mTextureDataFormats;
    std::int32_t mTplTexutreDataSize = 0;
    std::int32_t mTplAlphaDataSize = 0;
    std::int32_t mJPEGTextureDataSize = 0;
    AlphaMode mAlphaMode = eTxAlphaUnkown;
    WiiTextureFormat mWiiTextureFormat = eTxWiiFormatDefault;
    float mDetailMapBrightness = 0.0f;
    ulong32 mNormalMapFmt = 0;

    // Not members: the image as stored (a DDS file), the device's sub-textures (not owned).
    BinaryBuffer mTextureData;
    Z4Texture* mpSubTextures[2] = {nullptr, nullptr};

private:
    // Reads the image in mTextureData into the grid or keeps it opaque; false for a malformed
    // one (reason set).
    bool DecodeImage(const char** reason);
    void ClearGrid();
    // Fills a new one-level 32-bit device texture from the grid; false when it cannot.
    bool MakeDeviceTextureFromGrid();
    bool MakeDeviceTextureFromImage();
    // A cube device texture of the six faces (RenderBackend::CreateCubeTexture).
    bool MakeDeviceTextureFromCube();

    std::int32_t mGridWidth = 0;
    std::int32_t mGridHeight = 0;
    std::vector<std::uint32_t> mGridPixels;
    // The device texture and what it was made as.
    RenderTextureId mDeviceTexture = 0;
    // The image is a block-compressed one the device takes as it is (see DdsImage).
    std::int32_t mImageFormat = 0;
    int mImageLevels = 0;
    // The image is a whole cube of uncompressed faces (DdsImage::mbCube).
    bool mbCubeImage = false;
};
META_TYPE_NAME(Z4Texture, "class Z4Texture");
