#include "render/Z4Texture.h"

#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/HandleObjectInfo.h"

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
      mNormalMapFmt(other.mNormalMapFmt), mTextureData(other.mTextureData) {}

Z4Texture::~Z4Texture() = default;

Z4Texture* Z4Texture::GetSubTexture(float) const {
    return mpSubTextures[0];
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
    record->SetVramSize(static_cast<std::uint64_t>(texture->GetByteSize()));
    return eMetaOp_Succeed;
}

MetaOpResult Z4Texture::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData) {
    auto* texture = static_cast<Z4Texture*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (texture == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    bool ok = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
    if (!texture->mbHasTextureData) {
        if (stream->IsRead())
            texture->mTextureData.Clear();
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    ok &= Meta::PerformSerialize(&texture->mTextureData, GetMetaClassDescription<BinaryBuffer>(), nullptr, *stream) !=
          eMetaOp_Fail;
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}
