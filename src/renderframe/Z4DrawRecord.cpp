#include "renderframe/Z4DrawRecord.h"

#include "render/RenderDevice.h"
#include "render/Z4EffectBinary.h"
#include "renderframe/FrameAfterEffects.h"
#include "renderframe/Z4Buffers.h"
#include "renderframe/Z4EffectInterfaces.h"
#include "renderframe/Z4EffectManager.h"
#include "renderframe/Z4EffectParameterBlocks.h"
#include "renderframe/Z4EffectParameterInterface.h"
#include "renderframe/Z4RenderTarget.h"
#include "scene/LightGroup.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

void Fnv1(std::uint64_t& hash, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        hash *= kFnvPrime;
        hash ^= (value >> (8 * i)) & 0xFFu;
    }
}

} // namespace

Z4DrawRecord::Z4DrawRecord() {
    mpDraw = &Z4DrawRecord::Draw;
}

std::uint64_t Z4DrawRecord::ComputeHash() const {
    std::uint64_t hash = kFnvOffset;
    Fnv1(hash, reinterpret_cast<std::uintptr_t>(mpEffect));
    Fnv1(hash, static_cast<std::uint32_t>(mPass));
    for (const Z4EffectParameterInterface* block : mpInterfaces)
        Fnv1(hash, block != nullptr ? block->mParameterHash : 0);
    for (int field = eRenderStateDepthTest; field < eRenderStateFieldCount; ++field)
        Fnv1(hash, mRenderState.GetValue(static_cast<RenderStateField>(field)));
    Fnv1(hash, mVertexFormat);
    Fnv1(hash, static_cast<std::uint32_t>(mPrimitiveType));
    for (const Z4VertexBuffer* stream : mpStreams)
        Fnv1(hash, reinterpret_cast<std::uintptr_t>(stream));
    Fnv1(hash, reinterpret_cast<std::uintptr_t>(mpIndexBuffer));
    return hash;
}

namespace {

// The meshes' depth-of-field passes (3, 7) draw with it.
constexpr std::int32_t kDepthOfFieldEffect = 19;

void CopyMatrix(const Matrix4& matrix, float out[16]) {
    std::memcpy(out, &matrix.m[0][0], sizeof(float) * 16);
}

void CopyVector(const Vector3& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

void CopyColor(const Color& color, float out[3]) {
    out[0] = color.r;
    out[1] = color.g;
    out[2] = color.b;
}

// What the glow and outline targets get from a mesh: the glow effects (7 to 9) its colour times
// the set's glow intensity, the flat one of the outline silhouettes (45) the toon outline colour.
void DescribeAfterEffectInput(const Z4EffectMaterialInterface* material, RenderMeshDraw* draw) {
    if (material == nullptr)
        return;
    if (draw->mEffectIndex >= 7 && draw->mEffectIndex <= 9) {
        for (int i = 0; i < 3; ++i)
            draw->mMaterialColor[i] *= material->mGlowIntensity;
    } else if (draw->mEffectIndex == 45) {
        CopyColor(material->mSilhouetteColor, draw->mMaterialColor);
        draw->mMaterialColor[3] = 1.0f;
    }
}

using Slot = Z4DrawRecord::InterfaceSlot;

template <class Block> const Block* BlockOf(const Z4DrawRecord& record, Slot slot) {
    return static_cast<const Block*>(record.mpInterfaces[static_cast<std::size_t>(slot)]);
}

// The index buffer and the vertex streams, each synchronised with its device copy; false
// without indices.
bool DescribeGeometry(const Z4DrawRecord& record, RenderMeshDraw* draw) {
    if (record.mpIndexBuffer == nullptr)
        return false;
    auto* indices = const_cast<Z4IndexBuffer*>(record.mpIndexBuffer);
    draw->mIndexBuffer = indices->mDevice.Sync(indices->mData);
    draw->mIndexSize = indices->GetIndexSize();
    draw->mIndexCount = static_cast<std::uint32_t>(indices->mData.size() / static_cast<std::size_t>(draw->mIndexSize));
    for (int attribute = 0; attribute < eRenderMeshAttributeCount; ++attribute) {
        auto* stream = const_cast<Z4VertexBuffer*>(
            record.mpStreams[static_cast<std::size_t>(Z4DrawRecord::kStreamOfAttribute[attribute])]);
        if (stream == nullptr || stream->mVertSize <= 0)
            continue;
        RenderMeshStream& out = draw->mStreams[attribute];
        out.mBuffer = stream->mDevice.Sync(stream->mData);
        out.mStride = static_cast<std::uint32_t>(stream->mVertSize);
        out.mVertexCount =
            static_cast<std::uint32_t>(stream->mData.size() / static_cast<std::size_t>(stream->mVertSize));
    }
    return true;
}

void DescribeEffect(const Z4DrawRecord& record, RenderMeshDraw* draw, String* effectName) {
    draw->mEffectIndex = record.mEffectIndex;
    if (draw->mEffectIndex < 0 && record.mpEffect != nullptr)
        draw->mEffectIndex = record.mpEffect->mEffectType;
    draw->mFeatures = record.mEffectFeatures;
    *effectName = Z4EffectManager::GetEffectName(draw->mEffectIndex);
    draw->mpEffectName = effectName->c_str();
}

// The device's current transforms and the eye they see from.
void DescribeTransforms(RenderMeshDraw* draw) {
    CopyMatrix(GetCurrentWorldMatrix(), draw->mWorld);
    CopyMatrix(GetCurrentViewMatrix() * GetCurrentProjectionMatrix(), draw->mViewProjection);
    // Rows are the engine's: the inverse view's last row is the eye.
    const Matrix4 eye = GetCurrentViewMatrix().Inverse();
    draw->mEye[0] = eye.m[3][0];
    draw->mEye[1] = eye.m[3][1];
    draw->mEye[2] = eye.m[3][2];
}

void DescribeMaterial(const Z4EffectMaterialInterface* material, std::uint32_t features, RenderMeshDraw* draw) {
    if (material == nullptr)
        return;
    CopyColor(material->mDiffuseColor, draw->mMaterialColor);
    draw->mMaterialColor[3] = material->mDiffuseColor.a;
    draw->mbFog = material->mbFog;
    if (material->mbFog) {
        CopyColor(material->mFogColor, draw->mFogColor);
        draw->mFogNear = material->mMinFogDistance;
        draw->mFogFar = material->mMaxFogDistance;
    }
    if ((features & Z4EffectMaterialInterface::kFeatureSpecular) != 0) {
        CopyColor(material->mSpecularColor * material->mSpecularIntensity, draw->mSpecularColor);
        draw->mSpecularExponent = material->mSpecularExponent;
    }
    draw->mBumpDepth = material->mBumpDepth;
    draw->mReflectivity = material->mReflectivity;
    CopyColor(material->mToonMaterialColor, draw->mToonColor);
    draw->mbToonSphericalNormals = material->mUseSphericalNormals != 0.0f;
    draw->mToonPivot[0] = material->mPivotPoint.x;
    draw->mToonPivot[1] = material->mPivotPoint.y;
    draw->mToonPivot[2] = material->mPivotPoint.z;
}

// Whether the bump map holds normals, and the coordinates' transform (move, scale and turn of
// the texture) that every map on the first coordinates takes.
void DescribeTextures(const Z4EffectTexturesInterface* textures, RenderMeshDraw* draw) {
    if (textures == nullptr)
        return;
    draw->mbBumpAsNormalMap = textures->mbBumpAsNormalMap;
    CopyMatrix(textures->mTransform, draw->mTextureTransform);
}

void DescribeLights(const Z4EffectLightsInterface* lights, RenderMeshDraw* draw) {
    if (lights == nullptr) {
        // Without lights the material shows as it is.
        draw->mAmbient[0] = draw->mAmbient[1] = draw->mAmbient[2] = 1.0f;
        return;
    }
    CopyColor(lights->mAmbient + lights->mLocalAmbient, draw->mAmbient);
    draw->mLightDirection[0] = lights->mDirection.x;
    draw->mLightDirection[1] = lights->mDirection.y;
    draw->mLightDirection[2] = lights->mDirection.z;
    CopyColor(lights->mDirectionColor, draw->mLightColor);
    for (int i = 0; i < RenderMeshDraw::kPointLights; ++i) {
        const Vector3& position = lights->mPointPositions[i];
        float* out = draw->mPointPositions[i];
        out[0] = position.x, out[1] = position.y, out[2] = position.z, out[3] = lights->mPointRanges[i];
        draw->mPointNear[i] = lights->mPointMinDistances[i];
        CopyColor(lights->mPointColors[i], draw->mPointColors[i]);
    }
    draw->mMaterialColor[3] *= lights->mAlpha;
    // A lit mesh shows its texture under the lights (its material colour is the set's ambient,
    // which the lights already hold). Where no light of the scene is in the mesh's lighting
    // group and it has no ambient colour, it shows as it is rather than black; a group whose
    // lights do not reach it leaves it dark.
    draw->mMaterialColor[0] = draw->mMaterialColor[1] = draw->mMaterialColor[2] = 1.0f;
    const LightGroup* group = lights->GetGroup();
    if ((group == nullptr || group->GetLights().empty()) && draw->mAmbient[0] <= 0.0f && draw->mAmbient[1] <= 0.0f &&
        draw->mAmbient[2] <= 0.0f)
        draw->mAmbient[0] = draw->mAmbient[1] = draw->mAmbient[2] = 1.0f;
}

void DescribeShadows(const Z4EffectShadowInterface* shadows, const Z4EffectMaterialInterface* material,
                     RenderMeshDraw* draw) {
    if (shadows == nullptr || shadows->mShadowMapCount <= 0)
        return;
    int count = 0;
    for (int i = 0; i < shadows->mShadowMapCount && i < RenderMeshDraw::kMaxShadowMaps; ++i) {
        if (shadows->mpShadowMaps[i] == nullptr)
            continue;
        draw->mShadowMaps[count] = shadows->mpShadowMaps[i]->mTexture;
        CopyMatrix(shadows->mShadowMatrices[i], draw->mShadowMatrices[count]);
        draw->mShadowLightOfMap[count] = shadows->mLightOfMap[i];
        ++count;
    }
    draw->mShadowMapCount = count;
    draw->mShadowLightCount = std::clamp(shadows->mShadowLightCount, 0, RenderMeshDraw::kMaxShadowMaps);
    for (int i = 0; i < draw->mShadowLightCount; ++i) {
        const Z4EffectShadowInterface::ShadowLight& light = shadows->mShadowLights[i];
        RenderMeshDraw::ShadowLight& out = draw->mShadowLights[i];
        out.mbPoint = light.mbPoint;
        CopyVector(light.mPosition, out.mPosition);
        CopyVector(light.mDirection, out.mDirection);
        CopyColor(light.mColor, out.mColor);
        out.mNear = light.mMinDistance;
        out.mRange = light.mMaxDistance;
    }
    CopyColor(shadows->mShadowColor, draw->mShadowColor);
    draw->mShadowIntensity = material != nullptr ? material->mShadowIntensity : 1.0f;
}

void DescribeSkinning(const Z4EffectSkinningInterface* skinning, RenderMeshDraw* draw) {
    if (skinning == nullptr)
        return;
    draw->mpBones = &skinning->mBones[0].m[0][0];
    draw->mBoneCount = skinning->mBoneCount;
}

// The depth-of-field pass writes its sharpness only for a record made for the camera's depth of
// field while the frame's runs.
void DescribeDepthOfField(const Z4DrawRecord& record, const Z4EffectAEScreenSpaceInterface* screen,
                          RenderMeshDraw* draw) {
    if (draw->mEffectIndex != kDepthOfFieldEffect || !record.mbDepthOfField || screen == nullptr ||
        !screen->mbDepthOfField || !IsFrameDepthOfFieldOn())
        return;
    draw->mbDepthOfField = true;
    // The view's rows are the engine's, looking down -z: the depth is -(p V).z.
    const Matrix4& view = GetCurrentViewMatrix();
    for (int row = 0; row < 4; ++row)
        draw->mViewDepth[row] = -view.m[row][2];
    draw->mDepthOfField[0] = screen->mDOFNear;
    draw->mDepthOfField[1] = screen->mDOFFar;
    draw->mDepthOfField[2] = screen->mDOFNearRamp;
    draw->mDepthOfField[3] = screen->mDOFFarRamp;
}

// What the device needs to draw the record's indexed geometry; false without it.
bool DescribeMesh(const Z4DrawRecord& record, RenderMeshDraw* draw, String* effectName) {
    if (!DescribeGeometry(record, draw))
        return false;
    DescribeEffect(record, draw, effectName);
    DescribeTransforms(draw);
    const auto* material = BlockOf<Z4EffectMaterialInterface>(record, Z4DrawRecord::eSlotMaterial);
    DescribeMaterial(material, record.mEffectFeatures, draw);
    DescribeTextures(BlockOf<Z4EffectTexturesInterface>(record, Z4DrawRecord::eSlotTextures), draw);
    DescribeLights(BlockOf<Z4EffectLightsInterface>(record, Z4DrawRecord::eSlotLights), draw);
    DescribeShadows(BlockOf<Z4EffectShadowInterface>(record, Z4DrawRecord::eSlotShadows), material, draw);
    DescribeSkinning(BlockOf<Z4EffectSkinningInterface>(record, Z4DrawRecord::eSlotSkinning), draw);
    DescribeAfterEffectInput(material, draw);
    DescribeDepthOfField(record, BlockOf<Z4EffectAEScreenSpaceInterface>(record, Z4DrawRecord::eSlotScreenSpace), draw);
    return true;
}

} // namespace

void Z4DrawRecord::Draw(const RenderDrawItem* item) {
    const auto* record = static_cast<const Z4DrawRecord*>(item);
    RenderDevice::ApplyRenderState(record->mRenderState);
    for (Z4EffectParameterInterface* block : record->mpInterfaces) {
        if (block != nullptr)
            block->Apply(record->mpEffect);
    }
    if (record->mVertexFormat != 0)
        RenderDevice::SetVertexFormat(record->mVertexFormat);
    if (record->mPrimitiveCount > 0)
        RenderDevice::DrawPrimitive(record->mPrimitiveType, record->mStartVertex, record->mPrimitiveCount);
    if (record->mRangeCount <= 0)
        return;
    RenderMeshDraw mesh;
    String effectName;
    const bool described = DescribeMesh(*record, &mesh, &effectName);
    if (described)
        RenderDevice::SetMeshDraw(&mesh);
    for (int i = 0; i < record->mRangeCount; ++i) {
        const DrawRange& range = record->mpRanges[i];
        if (range.mPrimitiveCount > 0)
            RenderDevice::DrawPrimitive(range.mPrimitiveType, range.mStartIndex, range.mPrimitiveCount);
    }
    if (described)
        RenderDevice::SetMeshDraw(nullptr);
}
