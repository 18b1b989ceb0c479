#pragma once

#include "core/String.h"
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

// A texture resource ("d3dtx"): its registered members and, after them, its pixel data.
//
// Stored form (operation 20): the members by the default walk, in chain order (which is not the
// order of the fields below), then, only when mbHasTextureData is true, the pixel data as a u32
// byte count and the bytes. Reading a texture without data leaves mTextureData empty. The
// layout of the bytes (formats, mip levels) is the device's concern; this class only keeps them.
//
// Description "class Z4Texture", flags 0x200000, extension "d3dtx"; operations 22, 11, 3, 0, 20.
// Copies take their own copy of the pixel data, hold no device objects (0 bytes of video memory)
// and no sub-textures.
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

    // Not members: the pixel data, and the device's sub-textures (not owned).
    BinaryBuffer mTextureData;
    Z4Texture* mpSubTextures[2] = {nullptr, nullptr};
};
META_TYPE_NAME(Z4Texture, "class Z4Texture");
