#include "mesh/D3DMesh.h"

#include "animation/Skeleton.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "meta/ColorType.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaStream.h"
#include "render/RenderDevice.h"
#include "render/Z4EffectBinary.h"
#include "render/Z4Texture.h"
#include "rendercounters/RenderCounters.h"
#include "renderframe/Z4EffectManager.h"
#include "renderframe/Z4EffectParameterBlocks.h"
#include "resources/HandleObjectInfo.h"
#include "scene/BoundingBoxType.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A texture counts as present when it is loaded or can be located; nothing is loaded here.
bool MeshTexturePresent(const Handle<Z4Texture>& texture) {
    return !texture.IsEmpty() && texture.ObjectExists();
}

Z4Texture* MeshTextureObject(const Handle<Z4Texture>& texture) {
    return texture.IsEmpty() ? nullptr : texture.GetObject();
}

float MeshReadFloat(const std::uint8_t* bytes) {
    float value = 0.0f;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void MeshWriteFloat(std::uint8_t* bytes, float value) {
    std::memcpy(bytes, &value, sizeof value);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Triangle sets

D3DMesh::TriangleSet::TriangleSet() : mLightingGroup("default") {
    mPassEffectIndices.fill(-1);
}

std::int32_t D3DMesh::TriangleSet::GetBaseEffectIndex() const {
    if (mbToonRendering) {
        if (mToonNumShades == kNumToonShadesUseTexture)
            return 3;
        return mToonOutlineSize == 0.0f ? 2 : 1;
    }
    return mUVGenMode == eUVGENPositionCameraSpace ? 12 : 0;
}

void D3DMesh::TriangleSet::SelectEffects(const D3DMesh& mesh) {
    const bool reflective = IsReflective();
    const float specularLuminance = 0.3f * mSpecularColor.r + 0.59f * mSpecularColor.g + 0.11f * mSpecularColor.b;
    mbToonRendering = MeshTexturePresent(mhToonLightQuantized) || mbToonRendering;
    const std::int32_t base = GetBaseEffectIndex();

    std::uint32_t features = 0;
    if (MeshTexturePresent(mhLightMap))
        features |= eFeatureLightMap;
    if (mesh.mbDeformable && !mesh.mFlags.Test(kRigidBones))
        features |= eFeatureSkinning;
    if (MeshTexturePresent(mhBumpMap))
        features |= eFeatureBump;
    if (MeshTexturePresent(mhAmbientMap))
        features |= eFeatureAmbientMap;
    if (reflective && MeshTexturePresent(mhEnvMap))
        features |= eFeatureEnvironment;
    if (reflective) {
        if (MeshTexturePresent(mhSpecularColorMap))
            features |= eFeatureSpecular | eFeatureSpecularColorMap;
        else if (specularLuminance > 0.0f)
            features |= eFeatureSpecular;
    }
    mEffectFeatures = features;

    const bool alphaTested =
        mAlphaMode == eBlendAlphaAlphaTest || mAlphaMode == eBlendAlphaTest || mAlphaMode == eBlendInvAlphaTest;
    const bool soft = Z4EffectManager::IsSoftShadowEnabled();
    for (std::int32_t pass = 0; pass < kPassCount; ++pass) {
        std::int32_t effect = 0;
        switch (pass) {
        case 0:
        case 4:
            effect = alphaTested ? 18 : 17;
            break;
        case 3:
        case 7:
            effect = 19;
            break;
        case 8:
            effect = mAlphaMode == eBlendAlpha ? 7 : mAlphaMode == eBlendAlphaTest ? 8 : 9;
            break;
        case 10:
            effect = soft ? 14 : 13;
            break;
        case 11:
            effect = soft ? 11 : 10;
            break;
        case 12:
            effect = 16;
            break;
        case 13:
        case 14:
        case 15:
        case 16:
        case 17:
            effect = 42 + (pass - 13); // SceneNormal .. SceneEnvLighting
            break;
        default: // 1, 2, 5, 6 and 9
            effect = base;
            break;
        }
        mPassEffectIndices[static_cast<std::size_t>(pass)] = effect;
        mhPassEffects[static_cast<std::size_t>(pass)] = Z4EffectManager::GetEffectHandle(effect, features, 0);
    }
}

std::int32_t D3DMesh::TriangleSet::GetPassEffectIndex(std::int32_t pass) const {
    if (pass < 0 || pass >= kPassCount)
        return -1;
    return mPassEffectIndices[static_cast<std::size_t>(pass)];
}

namespace {

// A game's compiled effect files are optional here: the renderer draws every effect index with
// its own programs. One that is not in the data is said under --verbose, once, and not looked
// for again.
Z4EffectBinary* OptionalEffect(const Handle<Z4EffectBinary>& effect) {
    HandleObjectInfo* info = effect.GetObjectInfo();
    if (effect.IsEmpty() || info == nullptr || info->HasFailed())
        return nullptr;
    if (!effect.ObjectExists()) {
        info->SetFlags(HandleObjectInfo::kFlagFailed);
        ConsoleLog(ConsoleLevel::kDetail, nullptr, "The effect file \"%s\" is not in the game data: drawn without it\n",
                   info->GetObjectName().c_str());
        return nullptr;
    }
    return effect.GetObject();
}

} // namespace

Z4EffectBinary* D3DMesh::TriangleSet::GetPassEffect(std::int32_t pass, std::int32_t variant) {
    if (pass < 0 || pass >= kPassCount)
        return nullptr;
    Handle<Z4EffectBinary> effect = mhPassEffects[static_cast<std::size_t>(pass)];
    if (OptionalEffect(effect) == nullptr)
        return nullptr;
    if (variant != 0) {
        effect = Z4EffectManager::GetEffectHandle(mPassEffectIndices[static_cast<std::size_t>(pass)], mEffectFeatures,
                                                  static_cast<std::uint32_t>(variant));
        if (OptionalEffect(effect) == nullptr)
            return nullptr;
    }
    // Drawn in this frame: the cache keeps it.
    effect.GetObjectInfo()->SetLastRenderedFrame(RenderCounters::GetRenderFrameNumber());
    return effect.GetObject();
}

Z4Texture* D3DMesh::TriangleSet::GetBumpMap() const {
    return MeshTextureObject(mhBumpMap);
}
Z4Texture* D3DMesh::TriangleSet::GetLightMap() const {
    return MeshTextureObject(mhLightMap);
}
Z4Texture* D3DMesh::TriangleSet::GetOutlineDiscontinuityMap() const {
    return MeshTextureObject(mhOutlineDiscontinuityMap);
}
bool D3DMesh::TriangleSet::HasLightMap() const {
    return MeshTexturePresent(mhLightMap);
}
Z4Texture* D3DMesh::TriangleSet::GetEnvMap() const {
    return MeshTextureObject(mhEnvMap);
}
Z4Texture* D3DMesh::TriangleSet::GetSpecularColorMap() const {
    return MeshTextureObject(mhSpecularColorMap);
}
Z4Texture* D3DMesh::TriangleSet::GetAmbientMap() const {
    return MeshTextureObject(mhAmbientMap);
}
Z4Texture* D3DMesh::TriangleSet::GetDiffuseMap() const {
    return MeshTextureObject(mhDiffuseMap);
}
Z4Texture* D3DMesh::TriangleSet::GetToonLightQuantizedMap() const {
    return MeshTextureObject(mhToonLightQuantized);
}
Z4Texture* D3DMesh::TriangleSet::GetToonRamp() const {
    if (mToonNumShades == kNumToonShadesUseTexture) {
        if (Z4Texture* own = MeshTexturePresent(mhToonLightQuantized) ? GetToonLightQuantizedMap() : nullptr)
            return own;
        return RenderDevice::GetToonTexture(4);
    }
    // kNumToonShades7 (0) .. kNumToonShades2 (5): 7 - value bands; the device answers others
    // with its 4-band ramp.
    const bool listed = mToonNumShades >= kNumToonShades7 && mToonNumShades <= kNumToonShades2;
    return RenderDevice::GetToonTexture(listed ? 7 - mToonNumShades : 0);
}
const Matrix4* D3DMesh::TriangleSet::GetProjectionMatrix() const {
    return &GetCurrentProjectionMatrix();
}
const Matrix4* D3DMesh::TriangleSet::GetViewMatrix() const {
    return &GetCurrentViewMatrix();
}
const Matrix4* D3DMesh::TriangleSet::GetWorldMatrix() const {
    return &GetCurrentWorldMatrix();
}

float D3DMesh::TriangleSet::GetBoundsRadius() const {
    Vector3 half;
    mBoundingBox.GetHalfExtents(half);
    return std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
}

void D3DMesh::TriangleSet::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<TriangleSet> b(description);
    b.Member<&TriangleSet::mVertexShaderName>("mVertexShaderName");
    b.Member<&TriangleSet::mPixelShaderName>("mPixelShaderName");
    b.Member<&TriangleSet::mBonePaletteIndex, int>("mBonePaletteIndex");
    b.Member<&TriangleSet::mBoneMatrixIndex, int>("mBoneMatrixIndex");
    b.Member<&TriangleSet::mGeometryFormat, int>("mGeometryFormat");
    b.Member<&TriangleSet::mMinVertIndex, int>("mMinVertIndex");
    b.Member<&TriangleSet::mMaxVertIndex, int>("mMaxVertIndex");
    b.Member<&TriangleSet::mStartIndex, int>("mStartIndex");
    b.Member<&TriangleSet::mNumPrimitives, int>("mNumPrimitives");
    b.Member<&TriangleSet::mLightingGroup>("mLightingGroup");
    b.Member<&TriangleSet::mBoundingBox>("mBoundingBox");
    b.Member<&TriangleSet::mBoundingSphere>("mBoundingSphere");
    b.Member<&TriangleSet::mDiffuseTextureIndex, int>("mDiffuseTextureIndex");
    b.Member<&TriangleSet::mLightMapTextureIndex, int>("mLightMapTextureIndex");
    b.Member<&TriangleSet::mhDiffuseMap>("mhDiffuseMap");
    b.Member<&TriangleSet::mhSpecularColorMap>("mhSpecularColorMap");
    b.Member<&TriangleSet::mhDetailMap>("mhDetailMap");
    b.Member<&TriangleSet::mhLightMap>("mhLightMap");
    b.Member<&TriangleSet::mhBumpMap>("mhBumpMap");
    b.Member<&TriangleSet::mhAmbientMap>("mhAmbientMap");
    b.Member<&TriangleSet::mhOutlineDiscontinuityMap>("mhOutlineDiscontinuityMap");
    b.Member<&TriangleSet::mhToonLightQuantized>("mhToonLightQuantized");
    b.Member<&TriangleSet::mbHasPixelShader_RemoveMe>("mbHasPixelShader_RemoveMe");
    b.Member<&TriangleSet::mTriStrips>("mTriStrips");
    b.Member<&TriangleSet::mNumTotalIndices, int>("mNumTotalIndices");
    b.Member<&TriangleSet::mbDoubleSided>("mbDoubleSided");
    b.Member<&TriangleSet::mbBumpEffectsSpecular>("mbBumpEffectsSpecular");
    b.Member<&TriangleSet::mfBumpHeight>("mfBumpHeight");
    b.Member<&TriangleSet::mbBumpAsNormalMap>("mbBumpAsNormalMap");
    b.Member<&TriangleSet::mhEnvMap>("mhEnvMap");
    b.Member<&TriangleSet::mfEccentricity>("mfEccentricity");
    b.Member<&TriangleSet::mSpecularColor>("mSpecularColor");
    b.Member<&TriangleSet::mAmbientColor>("mAmbientColor");
    b.Member<&TriangleSet::mbSelfIlluminated>("mbSelfIlluminated");
    b.Member<&TriangleSet::mToonMaterialColor>("mToonMaterialColor");
    b.Member<&TriangleSet::mToonOutlineColor>("mToonOutlineColor");
    b.Member<&TriangleSet::mToonOutlineSize>("mToonOutlineSize");
    b.Member<&TriangleSet::mToonOffset>("mToonOffset");
    b.Member<&TriangleSet::mToonEnvLighting>("mToonEnvLighting");
    b.Member<&TriangleSet::mToonNoNormalDeform>("mToonNoNormalDeform");
    b.Member<&TriangleSet::mNeedSWSkinning>("mNeedSWSkinning");
    b.Member<&TriangleSet::mNeedComputeOutline>("mNeedComputeOutline");
    b.Member<&TriangleSet::mNeedRenderOutline>("mNeedRenderOutline");
    b.Member<&TriangleSet::mToonMaxZConstOutlineSize>("mToonMaxZConstOutlineSize");
    b.Member<&TriangleSet::mToonMinZConstOutlineSize>("mToonMinZConstOutlineSize");
    b.Member<&TriangleSet::mGlowIntensity>("mGlowIntensity");
    b.Member<&TriangleSet::mReceiveShadowIntensity>("mReceiveShadowIntensity");
    b.Member<&TriangleSet::mReceiveShadows>("mReceiveShadows");
    b.EnumMember<&TriangleSet::mAlphaMode>("mAlphaMode", {{"RenderDevice::kBlendNormal", 0},
                                                          {"RenderDevice::kBlendAlpha", 1},
                                                          {"RenderDevice::kBlendAlphaAlphaTest", 2},
                                                          {"RenderDevice::kBlendAlphaTest", 3},
                                                          {"RenderDevice::kBlendInvAlphaTest", 4},
                                                          {"RenderDevice::kBlendAdd", 5},
                                                          {"RenderDevice::kBlendMultiply", 6},
                                                          {"RenderDevice::kBlendInvMultiply", 7},
                                                          {"RenderDevice::kBlendAlphaAdd", 8},
                                                          {"RenderDevice::kBlendAlphaSubtract", 9}});
    b.Member<&TriangleSet::mfReflectivity>("mfReflectivity");
    b.EnumMember<&TriangleSet::mToonNumShades>("mToonNumShades", {{"TriangleSet::kNumToonShades7", 0},
                                                                  {"TriangleSet::kNumToonShades6", 1},
                                                                  {"TriangleSet::kNumToonShades5", 2},
                                                                  {"TriangleSet::kNumToonShades4", 3},
                                                                  {"TriangleSet::kNumToonShades3", 4},
                                                                  {"TriangleSet::kNumToonShades2", 5},
                                                                  {"TriangleSet::kNumToonShadesUseTexture", 6}});
    b.Member<&TriangleSet::mbToonRendering>("mbToonRendering");
    b.Member<&TriangleSet::mbVertexAnimation>("mbVertexAnimation");
    b.EnumMember<&TriangleSet::mUVGenMode>(
        "mUVGenMode", {{"TriangleSet::eUVGENDefault", 0}, {"TriangleSet::eUVGENPositionCameraSpace", 1}});
    b.Member<&TriangleSet::mUVScreenSpaceScaling>("mUVScreenSpaceScaling");
    b.Member<&TriangleSet::mUVScreenSpaceZoom>("mUVScreenSpaceZoom");
    b.Member<&TriangleSet::mbHasOctree>("mbHasOctree");
    b.Member<&TriangleSet::mSpecularOnAlpha>("mSpecularOnAlpha");
    b.Member<&TriangleSet::mToonSphericalNormals>("mToonSphericalNormals");
    b.Member<&TriangleSet::mToonSphericalNormalBoneName>("mToonSphericalNormalBoneName");
    b.Operation<eMetaOpSerialize>(&TriangleSet::MetaOperation_Serialize);
}

// ---------------------------------------------------------------------------------------------
// The mesh

void D3DMesh::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<D3DMesh> b(description);
    b.Flags(kMetaClassSetOnly200000).Extension("d3dmesh");
    b.Member<&D3DMesh::mName>("mName");
    b.Member<&D3DMesh::mVersion, int>("mVersion");
    b.Member<&D3DMesh::mbDeformable>("mbDeformable");
    b.Member<&D3DMesh::mBoundingBox>("mBoundingBox");
    b.Member<&D3DMesh::mTriangleSets>("mTriangleSets");
    b.Member<&D3DMesh::mVertexAnimations>("mVertexAnimations");
    b.Member<&D3DMesh::mBonePalettes>("mBonePalettes");
    b.Member<&D3DMesh::mSkinningData>("mSkinningData");
    b.Member<&D3DMesh::mBoneData>("mBoneData");
    b.Member<&D3DMesh::mbLightmaps>("mbLightmaps");
    b.Member<&D3DMesh::mbLowQualityRender>("mbLowQualityRender");
    b.Member<&D3DMesh::mbVertexAlphaSupport>("mbVertexAlphaSupport");
    b.Member<&D3DMesh::mbMeshHasVertexAlpha>("mbMeshHasVertexAlpha");
    b.Member<&D3DMesh::mTriangleStripState, int>("mTriangleStripState");
    b.Member<&D3DMesh::mbMeshHasSmoothNormalsSupport>("mbMeshHasSmoothNormalsSupport");
    b.Member<&D3DMesh::mAnimatedVertexCount, int>("mAnimatedVertexCount");
    b.Member<&D3DMesh::mFlags>("mFlags");
    b.Member<&D3DMesh::mDiffuseTextureNames>("mDiffuseTextureNames");
    b.Member<&D3DMesh::mDetailTextureNames>("mDetailTextureNames");
    b.Member<&D3DMesh::mLightmapTextureNames>("mLightmapTextureNames");
    b.Member<&D3DMesh::mBumpmapTextureNames>("mBumpmapTextureNames");
    b.Member<&D3DMesh::mEnvironmentTextureNames>("mEnvironmentTextureNames");
    b.Member<&D3DMesh::mbToonRendering>("mbToonRendering");
    b.Member<&D3DMesh::mbToonLighting>("mbToonLighting");
    b.Member<&D3DMesh::mToonOutlineSize>("mToonOutlineSize");
    b.Member<&D3DMesh::mToonMaxZConstOutlineSize>("mToonMaxZConstOutlineSize");
    b.Member<&D3DMesh::mToonMinZConstOutlineSize>("mToonMinZConstOutlineSize");
    b.Member<&D3DMesh::mToolAnimatedVertexEntries>("mToolAnimatedVertexEntries");
    b.Member<&D3DMesh::mToolAnimatedVertexGroupEntries>("mToolAnimatedVertexGroupEntries");
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Operation<eMetaOpAddToCache>(&MetaOperation_AddToCache);
    b.Operation<eMetaOpUnlock>(&MetaOperation_LockNothing);
    b.Operation<eMetaOpLock>(&MetaOperation_LockNothing);
}

MetaOpResult D3DMesh::MetaOperation_AddToCache(void* object, MetaClassDescription*, MetaMemberDescription*,
                                               void* userData) {
    const auto* mesh = static_cast<const D3DMesh*>(object);
    auto* record = static_cast<HandleObjectInfo*>(userData);
    if (mesh == nullptr || record == nullptr)
        return eMetaOp_Fail;
    const std::uint64_t deviceBytes = mesh->GetDeviceBytes();
    if (deviceBytes != 0) {
        record->SetVramSize(deviceBytes);
        record->SetHeapSize(mesh->GetHeapBytes());
    }
    return eMetaOp_Succeed;
}

MetaOpResult D3DMesh::MetaOperation_LockNothing(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

std::uint64_t D3DMesh::GetHeapBytes() const {
    std::uint64_t bytes = sizeof(D3DMesh);
    bytes += sizeof(TriangleSet) * static_cast<std::uint64_t>(mTriangleSets.GetSize());
    bytes += sizeof(VertexAnimation) * static_cast<std::uint64_t>(mVertexAnimations.GetSize());
    if (mpIndexBuffer)
        bytes += sizeof(Z4IndexBuffer);
    for (const Z4VertexBuffer* stream : GetStreams())
        if (stream != nullptr)
            bytes += sizeof(Z4VertexBuffer);
    return bytes;
}

std::uint64_t D3DMesh::GetDeviceBytes() const {
    std::uint64_t bytes = 0;
    if (mpIndexBuffer)
        bytes += mpIndexBuffer->mData.size();
    for (const Z4VertexBuffer* stream : GetStreams())
        if (stream != nullptr)
            bytes += stream->GetByteSize();
    return bytes;
}

std::array<ClonedPtr<Z4VertexBuffer>*, D3DMesh::kStreamCount> D3DMesh::GetStreamPointers() {
    return {&mpPositionBuffer,   &mpNormalBuffer,  &mpSmoothNormalBuffer, &mpBlendWeightBuffer,
            &mpBlendIndexBuffer, &mpUV0Buffer,     &mpUV1Buffer,          &mpUV2Buffer,
            &mpUV3Buffer,        &mpTangentBuffer, &mpVertexAlphaBuffer,  &mpDeformedPositionBuffer};
}

std::array<const Z4VertexBuffer*, D3DMesh::kStreamCount> D3DMesh::GetStreams() const {
    std::array<const Z4VertexBuffer*, kStreamCount> streams{};
    const auto pointers = const_cast<D3DMesh*>(this)->GetStreamPointers();
    for (std::size_t i = 0; i < streams.size(); ++i)
        streams[i] = pointers[i]->get();
    return streams;
}

std::int32_t D3DMesh::HeldVertices(const Z4VertexBuffer& buffer, std::int32_t minimumVertexSize) {
    if (buffer.mVertSize < minimumVertexSize || buffer.mVertSize <= 0 || buffer.mNumVerts <= 0)
        return 0;
    const std::size_t held = buffer.GetByteSize() / static_cast<std::size_t>(buffer.mVertSize);
    return static_cast<std::int32_t>(std::min<std::size_t>(held, static_cast<std::size_t>(buffer.mNumVerts)));
}

std::int32_t D3DMesh::GetNumVerts() const {
    if (mpDeformedPositionBuffer)
        return mpDeformedPositionBuffer->mNumVerts;
    if (mpPositionBuffer)
        return mpPositionBuffer->mNumVerts;
    return 0;
}

float D3DMesh::GetVertexAlpha(std::int32_t vertex) const {
    if (!mpVertexAlphaBuffer || vertex < 0 || vertex >= HeldVertices(*mpVertexAlphaBuffer, sizeof(float)))
        return 1.0f;
    Z4VertexBuffer& alpha = *mpVertexAlphaBuffer;
    alpha.Lock(true);
    const float value =
        MeshReadFloat(alpha.GetData() + static_cast<std::size_t>(vertex) * static_cast<std::size_t>(alpha.mVertSize));
    alpha.Unlock();
    return value;
}

bool D3DMesh::MakeAlphaStream(Z4VertexBuffer& alpha, std::int32_t count) {
    if (!alpha.Create(std::max(count, 0), sizeof(float), kVertexAlphaType, 0))
        return false;
    alpha.SetAttribute(5, 0, 1, 1);
    alpha.Lock(false);
    for (std::int32_t i = 0; i < HeldVertices(alpha, sizeof(float)); ++i)
        MeshWriteFloat(alpha.GetData() + static_cast<std::size_t>(i) * sizeof(float), 1.0f);
    alpha.Unlock();
    return true;
}

float D3DMesh::SumAlpha(Z4VertexBuffer& alpha) {
    const std::int32_t held = HeldVertices(alpha, sizeof(float));
    float sum = 0.0f;
    alpha.Lock(true);
    for (std::int32_t i = 0; i < held; ++i)
        sum += MeshReadFloat(alpha.GetData() + static_cast<std::size_t>(i) * static_cast<std::size_t>(alpha.mVertSize));
    alpha.Unlock();
    return sum;
}

void D3DMesh::PaintAlpha(Z4VertexBuffer& positions, Z4VertexBuffer& alpha, const Vector3& centre, float radius,
                         float amount) {
    const std::int32_t count = std::min(HeldVertices(positions, 3 * sizeof(float)), HeldVertices(alpha, sizeof(float)));
    positions.Lock(true);
    alpha.Lock(false);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* p = positions.GetData() + static_cast<std::size_t>(i) * positions.mVertSize;
        const Vector3 position(MeshReadFloat(p), MeshReadFloat(p + 4), MeshReadFloat(p + 8));
        const float distance = Distance(position, centre);
        if (!(radius > distance))
            continue;
        const float falloff = 1.0f - distance / radius;
        std::uint8_t* a = alpha.GetData() + static_cast<std::size_t>(i) * static_cast<std::size_t>(alpha.mVertSize);
        MeshWriteFloat(a, std::clamp(MeshReadFloat(a) + falloff * falloff * amount, 0.0f, 1.0f));
    }
    alpha.Unlock();
    positions.Unlock();
}

void D3DMesh::CreateVertexAlphaBuffer() {
    if (!mpPositionBuffer)
        return;
    mbVertexAlphaSupport = true;
    mpVertexAlphaBuffer.reset();
    MakeAlphaStream(mpVertexAlphaBuffer.emplace(), GetNumVerts());
}

float D3DMesh::GetAverageVertexAlpha() {
    if (!mpPositionBuffer)
        return 0.0f;
    if (!mpVertexAlphaBuffer)
        CreateVertexAlphaBuffer();
    const std::int32_t count = GetNumVerts();
    if (count <= 0 || !mpVertexAlphaBuffer)
        return 0.0f;
    return SumAlpha(*mpVertexAlphaBuffer) / static_cast<float>(count);
}

void D3DMesh::PaintVertexAlpha(const Vector3& centre, float radius, float amount) {
    if (!mpPositionBuffer || !mpVertexAlphaBuffer)
        return;
    PaintAlpha(*mpPositionBuffer, *mpVertexAlphaBuffer, centre, radius, amount);
}

Sphere D3DMesh::GetBoundingSphere() const {
    Sphere sphere;
    mBoundingBox.GetBoundingSphere(sphere);
    return sphere;
}

const D3DMesh::VertexAnimation* D3DMesh::FindVertexAnimation(const Symbol& name) const {
    for (std::int32_t i = 0; i < mVertexAnimations.GetSize(); ++i)
        if (mVertexAnimations[i].mName == name)
            return &mVertexAnimations[i];
    return nullptr;
}

const DCArray<D3DMesh::PaletteEntry>* D3DMesh::GetBonePalette(const TriangleSet& set) const {
    if (set.mBonePaletteIndex < 0 || set.mBonePaletteIndex >= mBonePalettes.GetSize())
        return nullptr;
    return &mBonePalettes[set.mBonePaletteIndex];
}

void D3DMesh::ResolveBoneIndices(const Handle<Skeleton>& skeleton) {
    if (mbBoneIndicesResolved)
        return;
    const Skeleton* object = skeleton.IsEmpty() ? nullptr : skeleton.GetObject();
    if (object == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kRender,
                   "D3DMesh: \"%s\": skeleton \"%s\" cannot be had; its bone indices stay unresolved.\n", mName.c_str(),
                   skeleton.GetObjectName().c_str());
        return;
    }
    ResolveBoneIndices(object);
}

void D3DMesh::ResolveBoneIndices(const Skeleton* skeleton) {
    if (mbBoneIndicesResolved || skeleton == nullptr)
        return;
    for (std::int32_t p = 0; p < mBonePalettes.GetSize(); ++p) {
        DCArray<PaletteEntry>& palette = mBonePalettes[p];
        for (std::int32_t e = 0; e < palette.GetSize(); ++e)
            palette[e].mSkeletonIndex = skeleton->FindEntryIndex(palette[e].mBoneName);
    }
    if (mFlags.Test(kRigidBones)) {
        std::int32_t firstBad = -1;
        for (std::int32_t s = 0; s < mTriangleSets.GetSize(); ++s) {
            TriangleSet& set = mTriangleSets[s];
            const DCArray<PaletteEntry>* palette = GetBonePalette(set);
            if (palette == nullptr || set.mBoneMatrixIndex < 0 || set.mBoneMatrixIndex >= palette->GetSize()) {
                // A set naming no real entry is drawn without a bone rather than read past the palettes.
                if (firstBad < 0)
                    firstBad = s;
                set.mBoneMatrixIndex = -1;
                continue;
            }
            set.mBoneMatrixIndex = (*palette)[set.mBoneMatrixIndex].mSkeletonIndex;
        }
        if (firstBad >= 0)
            ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kRender,
                       "D3DMesh: \"%s\": triangle set %d names a bone palette entry the mesh does not have; it is "
                       "drawn without a bone.\n",
                       mName.c_str(), static_cast<int>(firstBad));
    }
    mbBoneIndicesResolved = true;
}

bool D3DMesh::SetRestSamples(Ptr<Z4VertexSampleDataBase>& samples, const Vector3* data, std::int32_t available) {
    Z4VertexSampleDataBase* block = Z4VertexSampleDataBase::MakeUnique(samples);
    if (block == nullptr)
        return false;
    const std::int32_t count = std::max(mAnimatedVertexCount, 0);
    const std::int32_t copied = data == nullptr ? 0 : std::clamp(available, 0, count);
    if (block->mVertSize != Z4VertexSampleDataBase::kDefaultVertSize) {
        if (!block->Resize(0))
            return false;
        block->mVertSize = Z4VertexSampleDataBase::kDefaultVertSize;
    }
    if (!block->Resize(count))
        return false;
    for (std::int32_t i = 0; i < count; ++i)
        block->SetVector(i, i < copied ? data[i] : Vector3());
    return true;
}

bool D3DMesh::SetAnimatedVertexRestPositions(const Vector3* data, std::int32_t available) {
    return SetRestSamples(mpAnimatedVertexRestPositions, data, available);
}

bool D3DMesh::SetAnimatedVertexRestNormals(const Vector3* data, std::int32_t available) {
    return SetRestSamples(mpAnimatedVertexRestNormals, data, available);
}

void D3DMesh::ReleaseBuffers() {
    mpIndexBuffer.reset();
    for (ClonedPtr<Z4VertexBuffer>* stream : GetStreamPointers())
        stream->reset();
}

// ---------------------------------------------------------------------------------------------
// Element records

void D3DMesh::PaletteEntry::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<PaletteEntry> b(description);
    b.Member<&PaletteEntry::mBoneName>("mBoneName");
    b.Member<&PaletteEntry::mSkeletonIndex, int>("mSkeletonIndex", kMetaMemberNotSerialized);
}

void D3DMesh::BoneEntry::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<BoneEntry> b(description);
    b.Member<&BoneEntry::mBoneName>("mBoneName");
    b.Member<&BoneEntry::mSkeletonIndex>("mSkeletonIndex", kMetaMemberNotSerialized);
    b.Member<&BoneEntry::mTextureIndex>("mTextureIndex");
}

void D3DMesh::SkinningEntry::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<SkinningEntry> b(description);
    b.Member<&SkinningEntry::mNumVerts>("mNumVerts");
    b.Member<&SkinningEntry::mBoneCount>("mBoneCount");
    b.Member<&SkinningEntry::mBoneIndex>("mBoneIndex");
}

void D3DMesh::VertexAnimation::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<VertexAnimation> b(description);
    b.Member<&VertexAnimation::mName>("mName");
    b.Member<&VertexAnimation::mResourceGroupMembership>("mResourceGroupMembership");
    b.Member<&VertexAnimation::mStartIndex, int>("mStartIndex");
    b.Member<&VertexAnimation::mNumVertices, int>("mNumVertices");
}

void D3DMesh::AnimatedVertexEntry::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<AnimatedVertexEntry> b(description);
    b.Member<&AnimatedVertexEntry::mGroupName>("mGroupName");
    b.Member<&AnimatedVertexEntry::mSubGroupName>("mSubGroupName");
    b.Member<&AnimatedVertexEntry::mBufferIndices>("mBufferIndices");
    b.Member<&AnimatedVertexEntry::mResourceGroupMembership>("mResourceGroupMembership");
    b.Member<&AnimatedVertexEntry::mBufferOffset, int>("mBufferOffset");
}

void D3DMesh::AnimatedVertexSubGroupEntry::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<AnimatedVertexSubGroupEntry> b(description);
    b.Member<&AnimatedVertexSubGroupEntry::mName>("mName");
    b.Member<&AnimatedVertexSubGroupEntry::mResourceGroupMembership>("mResourceGroupMembership");
    b.Member<&AnimatedVertexSubGroupEntry::mVertexIndices>("mVertexIndices");
    b.Member<&AnimatedVertexSubGroupEntry::mVertexOffset, int>("mVertexOffset");
    b.Member<&AnimatedVertexSubGroupEntry::mNumVertices, int>("mNumVertices");
}

void D3DMesh::AnimatedVertexGroupEntry::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<AnimatedVertexGroupEntry> b(description);
    b.Member<&AnimatedVertexGroupEntry::mName>("mName");
    b.Member<&AnimatedVertexGroupEntry::mSubEntries>("mSubEntries");
    b.Member<&AnimatedVertexGroupEntry::mVertexOffset, int>("mVertexOffset");
}
