// The mesh object's drawing: preparation is in RenderObject_Mesh.cpp; here the per-frame render,
// the records of each triangle set, the material refresh and the selection overlay.
#include "mesh/RenderObject_Mesh.h"

#include "animation/SkeletonInstance.h"
#include "core/math/Matrix4.h"
#include "mesh/MeshHooks.h"
#include "render/LinearHeap.h"
#include "render/RenderDevice.h"
#include "render/RenderHooks.h"
#include "render/RenderPassLists.h"
#include "rendercounters/RenderCounters.h"
#include "renderframe/AfterEffect.h"
#include "renderframe/Z4AfterEffect.h"
#include "renderframe/Z4DrawRecord.h"
#include "renderframe/Z4EffectManager.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include <algorithm>
#include <array>

namespace {

// The renderer's effect that shows a movie's picture.
constexpr std::int32_t kMovieEffect = 6;

constexpr std::uint32_t Bit(int pass) {
    return 1u << pass;
}

// Bone matrices of the skeleton drawn last, shared by every mesh of the frame.
std::array<Matrix4, RenderObject_Mesh::kBonePaletteSize>& BonePalette() {
    static std::array<Matrix4, RenderObject_Mesh::kBonePaletteSize> sPalette;
    return sPalette;
}

Camera* CameraOf(Agent* agent) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<Camera>(Symbol(), false) : nullptr;
}

bool ForcedAlphaWritesDepth() {
    const auto prefs = GetRenderHooks().mpGetMainPrefs;
    PropertySet* set = prefs != nullptr ? prefs() : nullptr;
    bool value = false;
    return set != nullptr && set->GetKeyValue(Symbol("Forced Alpha Enables Z Writes"), value, true) && value;
}

Z4Texture* UsedTexture(const Handle<Z4Texture>& handle) {
    Z4Texture* texture = handle.IsEmpty() ? nullptr : handle.GetObject();
    if (texture == nullptr)
        return RenderDevice::GetWhiteTexture();
    handle.GetObjectInfo()->SetLastRenderedFrame(RenderCounters::GetRenderFrameNumber());
    return texture;
}

// The colour as the device's 32-bit word: bytes blue, green, red, alpha (lowest first).
std::uint32_t PackColor(const Color& color) {
    const auto byte = [](float c) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f));
    };
    return byte(color.b) | (byte(color.g) << 8) | (byte(color.r) << 16) | (byte(color.a) << 24);
}

Vector3 Scaled(const Vector3& a, const Vector3& b) {
    return Vector3(a.x * b.x, a.y * b.y, a.z * b.z);
}

} // namespace

void RenderObject_Mesh::Collect(const RenderContext& context) {
    Render(context);
}

bool RenderObject_Mesh::Is3DAlpha() {
    if (!mbAlphaBlendChecked) {
        mbAlphaBlendChecked = true;
        mbHasAlphaBlendSets = false;
        if (const D3DMesh* mesh = GetLoadableMesh()) {
            for (const D3DMesh::TriangleSet& set : mesh->mTriangleSets)
                mbHasAlphaBlendSets = mbHasAlphaBlendSets || set.mAlphaMode == RenderDevice::kBlendAlpha;
        }
    }
    if (mbHasAlphaBlendSets)
        return mbZ3DAlpha;
    return mbZ3DAlpha && mbConstantAlpha && mAlphaStreamValue >= 0.0f && mAlphaStreamValue < 1.0f;
}

void RenderObject_Mesh::RefreshMaterials() {
    const D3DMesh* mesh = GetLoadableMesh();
    const Scene* scene = GetScene();
    const int count = mesh != nullptr ? std::min(mesh->mTriangleSets.GetSize(), mTriangleSetInstances.GetSize()) : 0;
    for (int i = 0; i < count; ++i) {
        const D3DMesh::TriangleSet& set = mesh->mTriangleSets[i];
        TriangleSetInstance& material = mTriangleSetInstances[i];
        material.mAlphaMode = set.mAlphaMode;
        material.mEffectFeatures = set.mEffectFeatures;
        material.mSpecularExponent = set.mfEccentricity;
        material.mSpecularIntensity = set.mSpecularColor.a;
        material.mSpecularColor = set.mSpecularColor;
        material.mDiffuseColor = set.mAmbientColor;
        material.mReflectivity = set.mfReflectivity;
        material.mBumpDepth = set.mfBumpHeight;
        material.mShadowIntensity =
            set.mReceiveShadowIntensity >= 0.0f ? set.mReceiveShadowIntensity : mRecShadowsIntensity;
        material.mGlowIntensity = set.mGlowIntensity;
        material.mSilhouetteColor = set.mToonOutlineColor;
        material.mSilhouetteSize = set.GetToonOutlineHalfSize();
        material.mSpecularOnAlpha = set.mSpecularOnAlpha;
        material.mUseSphericalNormals = set.mToonSphericalNormals ? 1.0f : 0.0f;
        if (mbFogOverride || scene == nullptr) {
            material.mbFog = mbFogOverride && mbFogEnabled;
            material.mFogColor = mFogColor;
            material.mMinFogDistance = mFogNearPlane;
            material.mMaxFogDistance = mFogFarPlane;
        } else {
            material.mbFog = scene->mbFogEnabled;
            material.mFogColor = scene->mFogColor;
            material.mMinFogDistance = scene->mFogNear;
            material.mMaxFogDistance = scene->mFogFar;
        }
        material.ComputeHash();
    }
    mbMaterialDirty = false;
}

void RenderObject_Mesh::Render(const RenderContext& context) {
    if (!mbDraw || !RenderDevice::IsCreated() || context.mpPassLists == nullptr)
        return;
    D3DMesh* mesh = GetLoadableMesh();
    if (mesh == nullptr)
        return;
    mhD3DMesh.GetObjectInfo()->SetLastRenderedFrame(RenderCounters::GetRenderFrameNumber());
    Agent* agent = GetAgent();
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;

    // Attached meshes follow their parent's current pose.
    if (node != nullptr && node->mpParent != nullptr) {
        Ptr<Agent> parent = node->mpParent->GetAgent();
        if (SkeletonInstance* parentSkeleton = SkeletonInstance::FindOnAgent(parent.Get()))
            parentSkeleton->Update();
    }

    SkeletonInstance* skeleton = nullptr;
    if (mesh->mbDeformable) {
        if (mbShareSkeleton) {
            Ptr<Agent> shared = Agent::FindAgent(Symbol(mSharedSkeletonAgentName));
            skeleton = SkeletonInstance::FindOnAgent(shared.Get());
        } else {
            skeleton = SkeletonInstance::FindOnAgent(agent);
        }
    }

    Camera* camera = CameraOf(context.mpCamera);
    const Vector3 scale = mAxisScale * mObjectScale;
    if (mbCulling && camera != nullptr && node != nullptr &&
        !camera->BoxInFrustum(mesh->mBoundingBox, node->GetGlobalTransform(), scale))
        return;
    // Shadow receivers of static meshes are tested against the shadow's view per set.
    const bool shadowVisible = !mesh->mbDeformable && mbReceiveShadowsNew && (context.mPassMask & Bit(11)) != 0;

    if (agent != nullptr)
        PrepareToDraw();

    LinearHeap& heap = LinearHeap::GetRenderHeap();
    Z4DrawRecord base;
    base.mpObject = this;

    if (mesh->mbSimpleLights && agent != nullptr && node != nullptr) {
        if (auto* lights = heap.New<Z4EffectLightsInterface>()) {
            Scene* scene = GetScene();
            LightGroup* group = scene != nullptr ? scene->GetLightGroup(mLightingGroup, false) : nullptr;
            lights->Compute(group, node->GetGlobalTransform().mTrans, mBoundingSphere.mRadius, mAmbientColor,
                            mbConstantAlpha ? mAlphaStreamValue : 1.0f);
            lights->ComputeHash();
            base.mpInterfaces[Z4DrawRecord::eSlotLights] = lights;
        }
    }

    if (mesh->mbDeformable)
        ApplyVertexAnimation();

    if ((mesh->mFlags.mFlags & D3DMesh::kRigidBones) != 0) {
        if (skeleton != nullptr) {
            mesh->ResolveBoneIndices(skeleton->GetSkeleton());
            skeleton->Update();
            skeleton->ComputeSkinningMatrices(BonePalette().data(), kBonePaletteSize);
        }
    } else if (auto* matrices = heap.New<Z4EffectMatrixInterface>()) {
        if (matrices->Set(agent, camera, scale, mbCameraFacing, mCamFacingType.mCameraFacingType)) {
            matrices->ComputeHash();
            base.mpInterfaces[Z4DrawRecord::eSlotMatrices] = matrices;
        }
    }
    if (auto* screen = heap.New<Z4EffectAEScreenSpaceInterface>()) {
        screen->ComputeHash();
        base.mpInterfaces[Z4DrawRecord::eSlotScreenSpace] = screen;
    }

    if (mbMaterialDirty)
        RefreshMaterials();

    const int count = std::min(mesh->mTriangleSets.GetSize(), mTriangleSetInstances.GetSize());
    if ((context.mPassMask & Bit(5)) != 0 && Is3DAlpha()) {
        for (int i = 0; i < count; ++i)
            SubmitTriangleSet(Bit(4), base, camera, skeleton, i, *context.mpPassLists, shadowVisible);
    }
    for (int i = 0; i < count; ++i) {
        // Static sets with an octree are drawn by their visible ranges, not whole.
        if (!mesh->mbDeformable && mesh->mTriangleSets[i].mpOctree)
            continue;
        SubmitTriangleSet(context.mPassMask, base, camera, skeleton, i, *context.mpPassLists, shadowVisible);
    }
}

bool RenderObject_Mesh::SubmitTriangleSet(std::uint32_t passMask, const Z4DrawRecord& base, Camera* camera,
                                          SkeletonInstance* skeleton, int setIndex, RenderPassLists& lists,
                                          bool shadowVisible) {
    D3DMesh* mesh = mpMesh != nullptr ? mpMesh : GetLoadableMesh();
    if (mesh == nullptr || setIndex < 0 || setIndex >= mesh->mTriangleSets.GetSize() ||
        setIndex >= mTriangleSetInstances.GetSize())
        return false;
    D3DMesh::TriangleSet& set = mesh->mTriangleSets[setIndex];
    TriangleSetInstance& material = mTriangleSetInstances[setIndex];
    Agent* agent = GetAgent();
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    const Vector3 scale = mAxisScale * mObjectScale;

    const bool semiTransparent = mbConstantAlpha && mAlphaStreamValue >= 0.0f && mAlphaStreamValue < 1.0f;
    bool alphaDepthWrite = mbZWriteAlpha;
    if ((mbForceAsAlpha && ForcedAlphaWritesDepth()) ||
        (mbConstantAlpha && mbZ3DAlpha && (mAlphaStreamValue == 0.0f || mAlphaStreamValue == 1.0f)))
        alphaDepthWrite = true;
    const bool alphaSweep = (passMask & Bit(4)) != 0 && Is3DAlpha();
    const bool isAlpha =
        (set.mAlphaMode != RenderDevice::kBlendNormal && set.mAlphaMode != RenderDevice::kBlendAlphaTest) ||
        mbConstantAlpha || mbForceAsAlpha;

    if (!mesh->mbDeformable && mbCulling && camera != nullptr && node != nullptr &&
        !camera->BoxInFrustum(set.mBoundingBox, node->GetGlobalTransform(), scale))
        return false;

    bool writeDepth = mbZWrite && (passMask & Bit(0)) != 0;
    if ((set.mAlphaMode != RenderDevice::kBlendNormal || set.mbToonRendering) && mbColorWrite)
        writeDepth = false;
    bool receiveShadows = (passMask & Bit(11)) != 0 && !isAlpha && mbReceiveShadowsNew && set.mReceiveShadows &&
                          (mesh->mbDeformable || shadowVisible);

    // The set's texture instance: hideable, scaled, mirrored, lit by its group.
    const TextureInstance* texture = nullptr;
    if (agent != nullptr && set.mDiffuseTextureIndex >= 0 && set.mDiffuseTextureIndex < mTextureInstances.GetSize())
        texture = &mTextureInstances[set.mDiffuseTextureIndex];
    if (texture != nullptr && texture->mbHidden)
        return false;
    const Vector3 renderScale = texture != nullptr ? texture->mRenderScale : Vector3(1.0f, 1.0f, 1.0f);
    const Symbol lightGroup = texture != nullptr ? texture->mLightGroup : Symbol();
    const Vector3 axes = Scaled(scale, renderScale);
    const bool mirrored = texture != nullptr && axes.x * axes.y * axes.z < 0.0f;
    // A movie that plays into the entry shows its current picture with the movie effect in the
    // main passes; until its first frame the entry's own texture shows.
    Z4Texture* moviePicture = nullptr;
    if (texture != nullptr && texture->mpMoviePlayer != nullptr && GetMeshHooks().mpGetMoviePicture != nullptr)
        moviePicture = GetMeshHooks().mpGetMoviePicture(texture->mpMoviePlayer);

    LinearHeap& heap = LinearHeap::GetRenderHeap();
    Z4DrawRecord* record = heap.New<Z4DrawRecord>(base);
    if (record == nullptr)
        return false;

    if ((mesh->mFlags.mFlags & D3DMesh::kRigidBones) != 0) {
        if (auto* matrices = heap.New<Z4EffectMatrixInterface>()) {
            if (matrices->Set(agent, camera, scale, mbCameraFacing, mCamFacingType.mCameraFacingType)) {
                if (set.mBoneMatrixIndex >= 0 && set.mBoneMatrixIndex < kBonePaletteSize)
                    matrices->mWorld = BonePalette()[static_cast<std::size_t>(set.mBoneMatrixIndex)] * matrices->mWorld;
                matrices->ComputeHash();
                record->mpInterfaces[Z4DrawRecord::eSlotMatrices] = matrices;
            }
        }
    } else if ((set.mEffectFeatures & D3DMesh::eFeatureSkinning) != 0 && skeleton != nullptr) {
        bool made = false;
        Z4EffectSkinningInterface* skinning =
            FindOrAddSkinningParameters(skeleton, mesh, set.mBonePaletteIndex, renderScale.x, &made);
        if (skinning != nullptr && made) {
            const int joints = skeleton->ComputeSkinningMatrices(BonePalette().data(), kBonePaletteSize);
            std::array<Matrix4, Z4EffectSkinningInterface::kMaxBones> bones;
            int boneCount = 0;
            if (const DCArray<D3DMesh::PaletteEntry>* palette = mesh->GetBonePalette(set)) {
                for (const D3DMesh::PaletteEntry& entry : *palette) {
                    if (boneCount == Z4EffectSkinningInterface::kMaxBones)
                        break;
                    Matrix4& bone = bones[static_cast<std::size_t>(boneCount++)];
                    bone.SetIdentity();
                    if (entry.mSkeletonIndex >= 0 && entry.mSkeletonIndex < joints)
                        bone = BonePalette()[static_cast<std::size_t>(entry.mSkeletonIndex)];
                }
            }
            skinning->SetBones(bones.data(), boneCount, renderScale.x);
            skinning->ComputeHash();
        }
        record->mpInterfaces[Z4DrawRecord::eSlotSkinning] = skinning;
    }

    if (receiveShadows) {
        auto* shadows = heap.New<Z4EffectShadowInterface>();
        if (shadows != nullptr && shadows->Set(agent, camera, mesh->mbDeformable)) {
            shadows->ComputeHash();
            record->mpInterfaces[Z4DrawRecord::eSlotShadows] = shadows;
        } else {
            receiveShadows = false;
        }
    }

    record->mpInterfaces[Z4DrawRecord::eSlotMaterial] = &material;

    if (!mesh->mbSimpleLights && node != nullptr) {
        Scene* scene = GetScene();
        LightGroup* group = scene != nullptr ? scene->GetLightGroup(lightGroup, false) : nullptr;
        material.mLights.Compute(group, node->GetGlobalTransform().mTrans, set.mBoundingSphere.mRadius,
                                 set.mAmbientColor, mbConstantAlpha ? mAlphaStreamValue : 1.0f);
        material.mLights.ComputeHash();
        record->mpInterfaces[Z4DrawRecord::eSlotLights] = &material.mLights;
    }

    if (auto* textures = heap.New<Z4EffectTexturesInterface>()) {
        textures->mpDiffuse = set.GetDiffuseMap();
        textures->mpLightMap = set.GetLightMap();
        if (texture != nullptr) {
            textures->mpDiffuse = moviePicture != nullptr ? moviePicture : UsedTexture(texture->mhTexture);
            if (set.mUVGenMode == D3DMesh::TriangleSet::eUVGENPositionCameraSpace) {
                textures->mbScreenSpace = true;
            } else {
                textures->SetTransform(
                    Vector2(texture->mMoveU, texture->mMoveV),
                    Vector2(texture->mScaleU * mesh->mTexCoordFactors[0], texture->mScaleV * mesh->mTexCoordFactors[1]),
                    texture->mRotate);
            }
        }
        if (set.mLightMapTextureIndex >= 0 && set.mLightMapTextureIndex < mLightMapTextureInstances.GetSize())
            textures->mpLightMap = UsedTexture(mLightMapTextureInstances[set.mLightMapTextureIndex].mhTexture);
        textures->ComputeHash();
        record->mpInterfaces[Z4DrawRecord::eSlotTextures] = textures;
    }

    // Depth sorts the set by its bounding sphere's nearest point.
    const bool depthOfField =
        camera != nullptr && camera->mbDOFEnabled && (writeDepth || (passMask & (Bit(3) | Bit(7))) != 0);
    if (writeDepth || (passMask & (Bit(3) | Bit(7))) != 0) {
        Matrix4 world;
        world.SetIdentity();
        if (auto* matrices = static_cast<Z4EffectMatrixInterface*>(record->mpInterfaces[Z4DrawRecord::eSlotMatrices]))
            world = matrices->mWorld;
        Vector3 centre = TransformPoint(set.mBoundingSphere.mCenter, world);
        if (camera != nullptr)
            centre = TransformPoint(centre, camera->GetViewMatrix());
        record->mSortDepth = -centre.z - set.mBoundingSphere.mRadius;
    }
    record->mbDepthOfField = depthOfField;

    Z4RenderStateBlock& state = record->mRenderState;
    state.SetValue(eRenderStateDepthTest, mbZTest ? 1u : 0u);
    state.SetValue(eRenderStateDepthWrite, mbZWrite ? 1u : 0u);
    state.SetValue(eRenderStateDepthFunction, static_cast<std::uint32_t>(mZFunc.mZTestType));
    state.SetValue(eRenderStateCullMode, set.mbDoubleSided && !set.mbToonRendering ? 1u : (mirrored ? 3u : 2u));
    state.SetBlendMode(material.mAlphaMode, semiTransparent);
    state.SetValue(eRenderStateColorWriteMask, 7u);

    // Geometry: animated streams where the set is animated and the blend ran this frame.
    const bool animated = set.mbVertexAnimation;
    record->mpStreams = {
        animated && mbAnimatedPositionsValid && mpAnimatedPositions != nullptr ? mpAnimatedPositions
                                                                               : mesh->mpPositionBuffer.get(),
        animated && mbAnimatedNormalsValid && mpAnimatedNormals != nullptr ? mpAnimatedNormals
                                                                           : mesh->mpNormalBuffer.get(),
        mpAlphaBuffer != nullptr ? mpAlphaBuffer : mesh->mpVertexAlphaBuffer.get(),
        mesh->mpUV0Buffer.get(),
        mesh->mpUV1Buffer.get(),
        mesh->mpTangentBuffer.get(),
        mesh->mpSmoothNormalBuffer.get(),
    };
    if (mesh->mbDeformable && (mesh->mFlags.mFlags & D3DMesh::kRigidBones) == 0) {
        record->mpStreams[7] = mesh->mpBlendWeightBuffer.get();
        record->mpStreams[8] = mesh->mpBlendIndexBuffer.get();
    }
    record->mpIndexBuffer = mesh->mpIndexBuffer.get();
    record->mMinVertex = static_cast<std::uint32_t>(std::max(set.mMinVertIndex, 0));
    record->mMaxVertex = static_cast<std::uint32_t>(std::max(set.mMaxVertIndex, 0));
    const int strips = set.mTriStrips.GetSize();
    const int maxRanges = 1 + std::max(strips - 1, 0);
    auto* ranges = static_cast<Z4DrawRecord::DrawRange*>(heap.Alloc(
        sizeof(Z4DrawRecord::DrawRange) * static_cast<std::size_t>(maxRanges), alignof(Z4DrawRecord::DrawRange)));
    int rangeCount = 0;
    if (ranges != nullptr) {
        if (set.mNumPrimitives > 0 && set.mStartIndex >= 0)
            ranges[rangeCount++] = {kRenderPrimitiveTriangleList, static_cast<std::uint32_t>(set.mStartIndex),
                                    static_cast<std::uint32_t>(set.mNumPrimitives)};
        for (int i = 0; i + 1 < strips; ++i) {
            const int first = set.mTriStrips[i];
            const int triangles = set.mTriStrips[i + 1] - first - 2;
            // A pair closer than three indices holds no triangle.
            if (triangles <= 0)
                continue;
            ranges[rangeCount++] = {kRenderPrimitiveTriangleStrip, static_cast<std::uint32_t>(first),
                                    static_cast<std::uint32_t>(triangles)};
        }
    }
    record->mpRanges = ranges;
    record->mRangeCount = rangeCount;

    // One copy per pass, with that pass's effect and state changes.
    const auto submit = [&](int effect, int pass, auto&& change) {
        Z4DrawRecord* copy = heap.New<Z4DrawRecord>(*record);
        if (copy == nullptr)
            return;
        copy->mpEffect = set.GetPassEffect(effect, 0);
        copy->mEffectIndex = set.GetPassEffectIndex(effect);
        copy->mEffectFeatures = set.mEffectFeatures;
        copy->mPass = effect;
        change(copy->mRenderState);
        copy->UpdateSortKey();
        lists.Add(pass, copy);
    };
    // The main passes of a set that shows a movie draw with the movie effect.
    const auto submitMain = [&](int effect, int pass, auto&& change) {
        if (moviePicture == nullptr) {
            submit(effect, pass, change);
            return;
        }
        Z4DrawRecord* copy = heap.New<Z4DrawRecord>(*record);
        if (copy == nullptr)
            return;
        const Handle<Z4EffectBinary> movie = Z4EffectManager::GetEffectHandle(kMovieEffect, set.mEffectFeatures, 0);
        copy->mpEffect = !movie.IsEmpty() && (movie.IsLoaded() || movie.ObjectExists()) ? movie.GetObject() : nullptr;
        copy->mEffectIndex = kMovieEffect;
        copy->mEffectFeatures = set.mEffectFeatures;
        copy->mPass = effect;
        change(copy->mRenderState);
        copy->UpdateSortKey();
        lists.Add(pass, copy);
    };
    const auto asIs = [](Z4RenderStateBlock&) {};
    const auto alphaDepth = [&](Z4RenderStateBlock& s) {
        s.SetValue(eRenderStateDepthWrite, alphaDepthWrite ? 1u : 0u);
        s.SetValue(eRenderStateDepthFunction, 4u);
    };
    const bool glows = set.mGlowIntensity > 0.0f;

    if (isAlpha) {
        if (alphaSweep)
            submit(4, 5, asIs);
    } else if (writeDepth) {
        submit(0, 0, asIs);
    }
    if (!mbColorWrite)
        return true;
    if (isAlpha) {
        if ((passMask & Bit(5)) != 0)
            submitMain(5, 5, alphaDepth);
        if ((alphaDepthWrite || alphaSweep) && depthOfField)
            submit(7, 7, alphaDepth);
        if (glows && (passMask & Bit(6)) != 0)
            submit(6, 6, [](Z4RenderStateBlock& s) {
                s.SetValue(eRenderStateDepthWrite, 0u);
                s.SetValue(eRenderStateDepthTest, 1u);
            });
    } else {
        if (mbFXCartoon)
            mbMaterialDirty = true;
        if ((passMask & Bit(1)) != 0 && !mbFXCartoon)
            submitMain(1, 1, asIs);
        if (depthOfField)
            submit(3, 3, asIs);
        if (glows && (passMask & Bit(2)) != 0)
            submit(2, 2, asIs);
        if (mbFXCartoon) {
            for (int pass : {14, 15, 16}) {
                if ((passMask & Bit(pass)) != 0)
                    submit(pass, pass, asIs);
            }
            if ((passMask & Bit(17)) != 0) {
                Vector3 centre;
                if (SkeletonInstance* own = SkeletonInstance::FindOnAgent(agent)) {
                    if (SklNodeData* joint = own->FindNodeData(Symbol(set.GetToonSphericalNormalBoneName())))
                        centre = joint->mpNode->GetGlobalTransform().mTrans;
                }
                set.mToonSphericalNormalCenter = centre;
                submit(17, 17, asIs);
            }
        }
        if (receiveShadows) {
            const Scene* scene = GetScene();
            const std::uint32_t factor = PackColor(scene != nullptr ? scene->mShadowColor : Color());
            submit(11, 11, [factor](Z4RenderStateBlock& s) { s.SetValue(eRenderStateBlendFactor, factor); });
        }
    }
    if ((passMask & Bit(8)) != 0 && glows)
        submit(8, 8, asIs);
    if ((passMask & Bit(10)) != 0 && mbCastShadows)
        submit(10, 10, asIs);
    if ((passMask & Bit(12)) != 0 && mbCast2DShadows)
        submit(12, 12, asIs);
    return true;
}

bool RenderObject_Mesh::DrawSelectionDim() {
    Agent* agent = GetAgent();
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    const AfterEffect* effect = node != nullptr ? node->GetObjData<AfterEffect>(Symbol(), false) : nullptr;
    PropertySet* props = agent != nullptr ? agent->GetRuntimeProperties() : nullptr;
    Scene* scene = agent != nullptr ? agent->GetScene() : nullptr;
    if (effect == nullptr || !effect->mSelectable || props == nullptr || scene == nullptr)
        return false;
    Vector3 low;
    Vector3 high;
    if (!props->GetKeyValue(Symbol("Extents Min"), low, true) || !props->GetKeyValue(Symbol("Extents Max"), high, true))
        return false;
    Camera* camera = CameraOf(scene->GetCamera().Get());
    if (camera == nullptr)
        return false;

    const Transform& world = node->GetGlobalTransform();
    float minX = 9999.0f;
    float minY = 9999.0f;
    float maxX = -9999.0f;
    float maxY = -9999.0f;
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 local((corner & 1) != 0 ? high.x : low.x, (corner & 2) != 0 ? high.y : low.y,
                            (corner & 4) != 0 ? high.z : low.z);
        const Vector3 screen = camera->WorldPosToScreenPos(local * world.mRot + world.mTrans);
        if (screen.z <= 0.0f)
            return false;
        minX = std::min(minX, screen.x);
        minY = std::min(minY, screen.y);
        maxX = std::max(maxX, screen.x);
        maxY = std::max(maxY, screen.y);
    }
    RenderViewport viewport;
    RenderDevice::GetDeviceViewport(&viewport);
    const float w = static_cast<float>(viewport.mWidth);
    const float h = static_cast<float>(viewport.mHeight);
    const int x = static_cast<int>(w * minX);
    const int width = static_cast<int>(w * maxX) - x;
    const int y = static_cast<int>(h * minY);
    const int height = static_cast<int>(h * maxY) - y;
    if (width <= 0 || height <= 0)
        return false;
    DrawSelectDimRect(x, y, width, height);
    return true;
}
