#include "renderframe/Z4EffectParameterBlocks.h"

#include "core/math/Transform.h"
#include "render/RenderDevice.h"
#include "render/ShadowLightMap.h"
#include "renderframe/DrawValues.h"
#include "renderframe/EffectHash.h"
#include "renderframe/Z4EffectValues.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/LightGroup.h"
#include "scene/LightInstance.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <tuple>

namespace {

struct CurrentTransforms {
    Matrix4 mWorld;
    Matrix4 mView;
    Matrix4 mProjection;
};

CurrentTransforms& Current() {
    static CurrentTransforms current;
    return current;
}

void SetViewProjection(Camera* camera, Matrix4* view, Matrix4* projection) {
    if (camera == nullptr) {
        view->SetIdentity();
        projection->SetIdentity();
        return;
    }
    *view = camera->GetViewMatrix();
    *projection = camera->GetProjectionMatrix();
}

// Rows x, y, z of a rotation whose z axis is the direction (normalised by the caller).
Matrix4 RotationTowards(const Vector3& z) {
    Vector3 up(0.0f, 1.0f, 0.0f);
    // Looking straight up or down: any other up will do.
    if (std::fabs(z.y) > 0.999f)
        up = Vector3(0.0f, 0.0f, 1.0f);
    Vector3 x = Cross(up, z);
    x.Normalize();
    const Vector3 y = Cross(z, x);
    Matrix4 rotation;
    const Vector3 rows[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        rotation.m[i][0] = rows[i].x;
        rotation.m[i][1] = rows[i].y;
        rotation.m[i][2] = rows[i].z;
    }
    return rotation;
}

Color LightColor(const LightInstance* light) {
    if (light == nullptr)
        return Color(0.0f, 0.0f, 0.0f, 1.0f);
    const float k = light->mIntensity * light->mDimmer;
    return Color(light->mColor.r * k, light->mColor.g * k, light->mColor.b * k, 1.0f);
}

using SkinningKey = std::tuple<const void*, const void*, std::int32_t, float>;

// The cache owns its blocks, so a frame heap reset without the cache's (a frame that did not
// run the step) leaves nothing dangling here.
std::map<SkinningKey, std::unique_ptr<Z4EffectSkinningInterface>>& SkinningCache() {
    static std::map<SkinningKey, std::unique_ptr<Z4EffectSkinningInterface>> cache;
    return cache;
}

static_assert(EffectValueName::kBoneMatrixCount == Z4EffectSkinningInterface::kMaxBones);

const char* const kPointPositionNames[] = {EffectValueName::kPointLightPosition0, EffectValueName::kPointLightPosition1,
                                           EffectValueName::kPointLightPosition2};
const char* const kPointColorNames[] = {EffectValueName::kPointLightColor0, EffectValueName::kPointLightColor1,
                                        EffectValueName::kPointLightColor2};

} // namespace

const Matrix4& GetCurrentWorldMatrix() {
    return Current().mWorld;
}

const Matrix4& GetCurrentViewMatrix() {
    return Current().mView;
}

const Matrix4& GetCurrentProjectionMatrix() {
    return Current().mProjection;
}

// Matrices -----------------------------------------------------------------------------------------

bool Z4EffectMatrixInterface::Set(Agent* agent, Camera* camera, const Vector3& scale, bool cameraFacing,
                                  int facingType) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    if (node == nullptr)
        return false;
    const Transform world = node->GetGlobalTransform();
    Matrix4 rotation;
    MatrixRotationQuaternion(rotation, world.mRot);
    Node* cameraNode = nullptr;
    if (cameraFacing && camera != nullptr && camera->GetAgent())
        cameraNode = camera->GetAgent()->GetNode();
    if (cameraNode != nullptr) {
        const Transform& eye = cameraNode->GetGlobalTransform();
        if (facingType == kFacingCameraPosition) {
            Vector3 towards = eye.mTrans - world.mTrans;
            if (LengthSquared(towards) > 0.0f) {
                towards.Normalize();
                rotation = RotationTowards(towards);
            }
        } else {
            MatrixRotationQuaternion(rotation, eye.mRot);
        }
    }
    Matrix4 scaling;
    MatrixScaling(scaling, scale.x, scale.y, scale.z);
    Matrix4 translation;
    MatrixTranslation(translation, world.mTrans);
    mWorld = scaling * rotation * translation;
    SetViewProjection(camera, &mView, &mProjection);
    return true;
}

void Z4EffectMatrixInterface::Set(const Matrix4& world, Camera* camera) {
    mWorld = world;
    SetViewProjection(camera, &mView, &mProjection);
}

std::uint64_t Z4EffectMatrixInterface::ComputeHash() {
    std::uint32_t hash = EffectHash::kOffset;
    EffectHash::Add(hash, mWorld);
    EffectHash::Add(hash, mView);
    EffectHash::Add(hash, mProjection);
    mParameterHash = hash;
    return mParameterHash;
}

void Z4EffectMatrixInterface::Apply(const Z4EffectBinary*) {
    Current() = {mWorld, mView, mProjection};
    Z4EffectValues::SetMatrix(EffectValueName::kWorld, mWorld);
    Z4EffectValues::SetMatrix(EffectValueName::kView, mView);
    Z4EffectValues::SetMatrix(EffectValueName::kProjection, mProjection);
    Z4EffectValues::SetMatrix(EffectValueName::kWorldViewProjection, mWorld * mView * mProjection);
}

// Skinning -----------------------------------------------------------------------------------------

bool Z4EffectSkinningInterface::SetBones(const Matrix4* bones, int count, float scale) {
    if (count < 0 || count > kMaxBones || (count > 0 && bones == nullptr))
        return false;
    Matrix4 scaling;
    MatrixUniformScaling(scaling, scale);
    for (int i = 0; i < count; ++i)
        mBones[i] = scaling * bones[i];
    mBoneCount = count;
    return true;
}

std::uint64_t Z4EffectSkinningInterface::ComputeHash() {
    std::uint32_t hash = EffectHash::kOffset;
    EffectHash::Add(hash, &mBoneCount, sizeof(mBoneCount));
    for (int i = 0; i < mBoneCount; ++i)
        EffectHash::Add(hash, mBones[i]);
    mParameterHash = hash;
    return mParameterHash;
}

void Z4EffectSkinningInterface::Apply(const Z4EffectBinary*) {
    Z4EffectValues::SetFloat(EffectValueName::kBoneCount, static_cast<float>(mBoneCount));
    for (int i = 0; i < mBoneCount; ++i)
        Z4EffectValues::SetMatrix(EffectValueName::kBoneMatrices[i], mBones[i]);
}

Z4EffectSkinningInterface* FindOrAddSkinningParameters(const void* skeletonInstance, const void* mesh,
                                                       std::int32_t palette, float scale, bool* made) {
    if (made != nullptr)
        *made = false;
    const SkinningKey key{skeletonInstance, mesh, palette, scale};
    const auto found = SkinningCache().find(key);
    if (found != SkinningCache().end())
        return found->second.get();
    auto block = std::unique_ptr<Z4EffectSkinningInterface>(new (std::nothrow) Z4EffectSkinningInterface());
    if (block == nullptr)
        return nullptr;
    Z4EffectSkinningInterface* result = block.get();
    SkinningCache().emplace(key, std::move(block));
    if (made != nullptr)
        *made = true;
    return result;
}

void ResetSkinningParameterCache() {
    SkinningCache().clear();
}

int GetSkinningParameterCacheSize() {
    return static_cast<int>(SkinningCache().size());
}

// Lights -------------------------------------------------------------------------------------------

void Z4EffectLightsInterface::Compute(LightGroup* group, const Vector3& pos, float radius, const Color& ambient,
                                      float alpha) {
    LightInstance* directional = nullptr;
    LightInstance* points[kPointLights] = {};
    LightInstance* localAmbient = nullptr;
    if (group != nullptr) {
        group->FindNearestDirectional(pos, &directional);
        group->FindThreeNearestPoint(pos, radius, &points[0], &points[1], &points[2], true);
        group->FindNearestLocalAmbient(pos, &localAmbient);
    }
    mAmbient = ambient;
    mAlpha = alpha;
    mpLights[0] = directional;
    mDirection = directional != nullptr ? directional->GetDirection() : Vector3();
    mDirectionColor = LightColor(directional);
    for (int i = 0; i < kPointLights; ++i) {
        mpLights[1 + i] = points[i];
        mPointPositions[i] = points[i] != nullptr ? points[i]->GetLightPosition() : Vector3();
        mPointRanges[i] = points[i] != nullptr ? points[i]->mMaxDistance : 0.0f;
        mPointMinDistances[i] = points[i] != nullptr ? points[i]->mMinDistance : 0.0f;
        mPointColors[i] = LightColor(points[i]);
    }
    mpLights[1 + kPointLights] = localAmbient;
    mLocalAmbient = LightColor(localAmbient);
    mpGroup = group;
    mPosition = pos;
    mGroupChangeCount = group != nullptr ? group->mChangeCount : 0;
    mbComputed = true;
}

bool Z4EffectLightsInterface::NeedsCompute(const LightGroup* group, const Vector3& pos) const {
    if (!mbComputed || group != mpGroup || pos != mPosition)
        return true;
    return group != nullptr && group->mChangeCount != mGroupChangeCount;
}

std::uint64_t Z4EffectLightsInterface::ComputeHash() {
    std::uint32_t hash = EffectHash::kOffset;
    EffectHash::Add(hash, mAmbient);
    EffectHash::Add(hash, mDirection);
    EffectHash::Add(hash, mDirectionColor);
    for (int i = 0; i < kPointLights; ++i) {
        EffectHash::Add(hash, mPointPositions[i]);
        EffectHash::Add(hash, mPointRanges[i]);
        EffectHash::Add(hash, mPointMinDistances[i]);
        EffectHash::Add(hash, mPointColors[i]);
    }
    EffectHash::Add(hash, mLocalAmbient);
    EffectHash::Add(hash, mAlpha);
    mParameterHash = hash;
    return mParameterHash;
}

void Z4EffectLightsInterface::Apply(const Z4EffectBinary*) {
    Z4EffectValues::SetColor(EffectValueName::kAmbientColor, mAmbient);
    Z4EffectValues::SetVector(EffectValueName::kLightDirection, mDirection.x, mDirection.y, mDirection.z, 0.0f);
    Z4EffectValues::SetColor(EffectValueName::kLightDirectionColor, mDirectionColor);
    for (int i = 0; i < kPointLights; ++i) {
        const Vector3& p = mPointPositions[i];
        Z4EffectValues::SetVector(kPointPositionNames[i], p.x, p.y, p.z, mPointRanges[i]);
        Z4EffectValues::SetColor(kPointColorNames[i], mPointColors[i]);
    }
    Z4EffectValues::SetColor(EffectValueName::kLocalAmbientColor, mLocalAmbient);
    Z4EffectValues::SetFloat(EffectValueName::kLightAlpha, mAlpha);
}

// Textures -----------------------------------------------------------------------------------------

void Z4EffectTexturesInterface::SetTransform(const Vector2& move, const Vector2& scale, float degrees) {
    constexpr float kPi = 3.14159265358979f;
    const float radians = degrees * kPi / 180.0f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    Matrix4 toCentre;
    MatrixTranslation(toCentre, Vector3(-0.5f, -0.5f, 0.0f));
    Matrix4 scaling;
    MatrixScaling(scaling, scale.x, scale.y, 1.0f);
    Matrix4 rotation; // row vectors: (u, v) becomes (u c - v s, u s + v c)
    rotation.m[0][0] = c;
    rotation.m[0][1] = s;
    rotation.m[1][0] = -s;
    rotation.m[1][1] = c;
    Matrix4 back;
    MatrixTranslation(back, Vector3(0.5f + move.x, 0.5f + move.y, 0.0f));
    mTransform = toCentre * scaling * rotation * back;
}

std::uint64_t Z4EffectTexturesInterface::ComputeHash() {
    std::uint32_t hash = EffectHash::kOffset;
    EffectHash::AddPointer(hash, mpDiffuse);
    EffectHash::AddPointer(hash, mpLightMap);
    EffectHash::AddPointer(hash, mpLightMapPair);
    for (const Z4Texture* map : {mpDetailMap, mpBumpMap, mpSpecularColorMap, mpEnvMap, mpAmbientMap, mpToonRamp})
        EffectHash::AddPointer(hash, map);
    const std::uint8_t normalMap = mbBumpAsNormalMap ? 1 : 0;
    EffectHash::Add(hash, &normalMap, 1);
    EffectHash::Add(hash, mTransform);
    const std::uint8_t screenSpace = mbScreenSpace ? 1 : 0;
    EffectHash::Add(hash, &screenSpace, 1);
    mParameterHash = hash;
    return mParameterHash;
}

void Z4EffectTexturesInterface::Apply(const Z4EffectBinary*) {
    RenderDevice::SetTexture(kRenderStageDiffuse, mpDiffuse);
    RenderDevice::SetTexture(kRenderStageLightMap, mpLightMap);
    RenderDevice::SetTexture(kRenderStageLightMapPair, mpLightMapPair);
    RenderDevice::SetTexture(kRenderStageDetail, mpDetailMap);
    RenderDevice::SetTexture(kRenderStageBump, mpBumpMap);
    RenderDevice::SetTexture(kRenderStageSpecularColor, mpSpecularColorMap);
    RenderDevice::SetTexture(kRenderStageEnvironment, mpEnvMap);
    RenderDevice::SetTexture(kRenderStageAmbient, mpAmbientMap);
    RenderDevice::SetTexture(kRenderStageToonRamp, mpToonRamp);
    Z4EffectValues::SetMatrix(EffectValueName::kTextureTransform, mTransform);
    Z4EffectValues::SetFloat(EffectValueName::kScreenSpaceUV, mbScreenSpace ? 1.0f : 0.0f);
}

// Shadows ------------------------------------------------------------------------------------------

namespace {

Z4EffectShadowInterface::ShadowLight DescribeShadowLight(LightInstance* light) {
    Z4EffectShadowInterface::ShadowLight out;
    if (light == nullptr)
        return out;
    out.mbPoint = light->GetType() == LightType::ePointShadows;
    // The light's own place (its light position answers none for the shadow kinds).
    out.mPosition = light->GetWorldTransform().mTrans;
    out.mDirection = light->GetDirection();
    out.mColor = LightColor(light);
    out.mMinDistance = light->mMinDistance;
    out.mMaxDistance = light->mMaxDistance;
    return out;
}

} // namespace

bool Z4EffectShadowInterface::Set(Agent* agent, Camera*, bool deformable) {
    Scene* scene = agent != nullptr ? agent->GetScene() : nullptr;
    ShadowLightMap* map = scene != nullptr ? scene->GetShadowLightMap() : nullptr;
    if (map == nullptr)
        return false;
    int count = 0;
    int lights = 0;
    for (const ShadowLightMap::Entry& entry : map->GetEntries()) {
        if (count == kMaxShadowMaps || entry.second.mTextures.empty())
            continue;
        for (std::size_t i = 0; i < entry.second.mTextures.size() && count < kMaxShadowMaps; ++i, ++count) {
            mpShadowMaps[count] = entry.second.mTextures[i];
            mShadowMatrices[count] = i < entry.second.mMatrices.size() ? entry.second.mMatrices[i] : Matrix4();
            mLightOfMap[count] = lights;
        }
        mShadowLights[lights++] = DescribeShadowLight(entry.first);
    }
    if (count == 0)
        return false;
    for (int i = count; i < kMaxShadowMaps; ++i) {
        mpShadowMaps[i] = nullptr;
        mShadowMatrices[i] = Matrix4();
        mLightOfMap[i] = 0;
    }
    for (int i = lights; i < kMaxShadowMaps; ++i)
        mShadowLights[i] = ShadowLight();
    mShadowMapCount = count;
    mShadowLightCount = lights;
    mShadowColor = scene->mShadowColor;
    mbDeformable = deformable;
    return true;
}

std::uint64_t Z4EffectShadowInterface::ComputeHash() {
    std::uint32_t hash = EffectHash::kOffset;
    for (int i = 0; i < mShadowMapCount; ++i) {
        EffectHash::AddPointer(hash, mpShadowMaps[i]);
        EffectHash::Add(hash, mShadowMatrices[i]);
    }
    EffectHash::Add(hash, &mShadowMapCount, sizeof(mShadowMapCount));
    EffectHash::Add(hash, mLightOfMap, sizeof(mLightOfMap));
    for (int i = 0; i < mShadowLightCount; ++i) {
        const ShadowLight& light = mShadowLights[i];
        const std::uint8_t point = light.mbPoint ? 1 : 0;
        EffectHash::Add(hash, &point, 1);
        EffectHash::Add(hash, light.mPosition);
        EffectHash::Add(hash, light.mDirection);
        EffectHash::Add(hash, light.mColor);
        EffectHash::Add(hash, light.mMinDistance);
        EffectHash::Add(hash, light.mMaxDistance);
    }
    EffectHash::Add(hash, mShadowColor);
    const std::uint8_t deformable = mbDeformable ? 1 : 0;
    EffectHash::Add(hash, &deformable, 1);
    mParameterHash = hash;
    return mParameterHash;
}

void Z4EffectShadowInterface::Apply(const Z4EffectBinary*) {
    Z4EffectValues::SetTarget(EffectValueName::kShadowMap, mpShadowMaps[0]);
    Z4EffectValues::SetMatrix(EffectValueName::kShadowMatrix, mShadowMatrices[0]);
    Z4EffectValues::SetFloat(EffectValueName::kShadowMapCount, static_cast<float>(mShadowMapCount));
    Z4EffectValues::SetColor(EffectValueName::kShadowColor, mShadowColor);
    Z4EffectValues::SetFloat(EffectValueName::kShadowDeformable, mbDeformable ? 1.0f : 0.0f);
}
