// The mesh object's drawing: preparation is in RenderObject_Mesh.cpp; here the per-frame render,
// the records of each triangle set, the material refresh and the selection overlay.
#include "mesh/RenderObject_Mesh.h"

#include "animation/SkeletonInstance.h"
#include "core/math/Matrix4.h"
#include "mesh/MeshHooks.h"
#include "mesh/Octree_Triangles.h"
#include "render/LinearHeap.h"
#include "render/RenderDevice.h"
#include "render/RenderHooks.h"
#include "render/RenderPassLists.h"
#include "rendercounters/RenderCounters.h"
#include "renderframe/AfterEffect.h"
#include "renderframe/ShadowMaps.h"
#include "renderframe/Z4AfterEffect.h"
#include "renderframe/Z4DrawRecord.h"
#include "renderframe/Z4EffectManager.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

// The renderer's effect that shows a movie's picture.
constexpr std::int32_t kMovieEffect = Z4EffectManager::kMovieEffect;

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

bool BoxBefore(const BoundingBox& a, const BoundingBox& b) {
    const float ka[] = {a.mMin.x, a.mMin.y, a.mMin.z, a.mMax.x, a.mMax.y, a.mMax.z};
    const float kb[] = {b.mMin.x, b.mMin.y, b.mMin.z, b.mMax.x, b.mMax.y, b.mMax.z};
    return std::lexicographical_compare(std::begin(ka), std::end(ka), std::begin(kb), std::end(kb));
}

// The draw runs of the nodes in view, in the frame heap: each node's range of the octree's
// draw indices, sorted, and merged where one ends as the next begins. Of nodes with the same
// box only one is drawn: a node flat along an axis (a floor's height) splits into twin octants
// of the same box, which hold the same triangles, and so on below them. The figures get the
// nodes and triangles drawn and the runs. Answers the number of runs.
int OctreeRuns(const Octree_Triangles& octree, const std::vector<OctreeDrawRange>& visible,
               const std::vector<const BoundingBox*>& boxes, Z4DrawRecord::DrawRange** out,
               RenderDevice::OctreeStatistics& figures) {
    // Reused from frame to frame (main thread only).
    static std::vector<std::size_t> sOrder;
    sOrder.clear();
    for (std::size_t i = 0; i < visible.size() && i < boxes.size(); ++i) {
        if (visible[i].mNumPrimitives > 0 && boxes[i] != nullptr && octree.GetDrawStart(visible[i]) >= 0)
            sOrder.push_back(i);
    }
    std::sort(sOrder.begin(), sOrder.end(), [&](std::size_t a, std::size_t b) {
        if (BoxBefore(*boxes[a], *boxes[b]))
            return true;
        if (BoxBefore(*boxes[b], *boxes[a]))
            return false;
        return a < b;
    });
    const auto same = [&](std::size_t a, std::size_t b) {
        return !BoxBefore(*boxes[a], *boxes[b]) && !BoxBefore(*boxes[b], *boxes[a]) &&
               visible[a].mNumPrimitives == visible[b].mNumPrimitives;
    };
    sOrder.erase(std::unique(sOrder.begin(), sOrder.end(), same), sOrder.end());
    if (sOrder.empty())
        return 0;
    auto* ranges = static_cast<Z4DrawRecord::DrawRange*>(LinearHeap::GetRenderHeap().Alloc(
        sizeof(Z4DrawRecord::DrawRange) * sOrder.size(), alignof(Z4DrawRecord::DrawRange)));
    if (ranges == nullptr)
        return 0;
    int count = 0;
    for (std::size_t i : sOrder) {
        ranges[count++] = {kRenderPrimitiveTriangleList, static_cast<std::uint32_t>(octree.GetDrawStart(visible[i])),
                           static_cast<std::uint32_t>(visible[i].mNumPrimitives)};
        figures.mNodesDrawn += 1;
        figures.mTrianglesDrawn += static_cast<std::uint32_t>(visible[i].mNumPrimitives);
    }
    std::sort(ranges, ranges + count, [](const Z4DrawRecord::DrawRange& a, const Z4DrawRecord::DrawRange& b) {
        return a.mStartIndex < b.mStartIndex;
    });
    int merged = 0;
    for (int i = 0; i < count; ++i) {
        if (merged > 0) {
            Z4DrawRecord::DrawRange& last = ranges[merged - 1];
            if (std::uint64_t{last.mStartIndex} + 3 * std::uint64_t{last.mPrimitiveCount} == ranges[i].mStartIndex) {
                last.mPrimitiveCount += ranges[i].mPrimitiveCount;
                continue;
            }
        }
        ranges[merged++] = ranges[i];
    }
    figures.mRuns = static_cast<std::uint32_t>(merged);
    *out = ranges;
    return merged;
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
        // A highlight's exponent is 1 / eccentricity squared; an eccentricity of 0 (the
        // default) would make it infinite, so such a set has no highlight.
        material.mSpecularExponent =
            set.mfEccentricity > 0.0f ? 1.0f / (set.mfEccentricity * set.mfEccentricity) : 0.0f;
        material.mSpecularIntensity = set.mfReflectivity;
        material.mSpecularColor = set.mSpecularColor;
        if (scene != nullptr && scene->mSpecularEnabled != 0.0f) {
            material.mSpecularExponent *= scene->mSpecularExponentMultiplier;
            material.mSpecularIntensity *= scene->mSpecularIntensityMultiplier;
            material.mSpecularColor.r *= scene->mSpecularColorMultiplier;
            material.mSpecularColor.g *= scene->mSpecularColorMultiplier;
            material.mSpecularColor.b *= scene->mSpecularColorMultiplier;
        }
        material.mDiffuseColor = set.mAmbientColor;
        material.mReflectivity = set.mfReflectivity;
        material.mBumpDepth = 2.6f * set.mfBumpHeight;
        material.mShadowIntensity =
            set.mReceiveShadowIntensity >= 0.0f ? set.mReceiveShadowIntensity : mRecShadowsIntensity;
        material.mGlowIntensity = set.mGlowIntensity;
        material.mSilhouetteColor = set.mToonOutlineColor;
        material.mSilhouetteSize = set.GetToonOutlineHalfSize();
        material.mSpecularOnAlpha = set.mSpecularOnAlpha;
        material.mUseSphericalNormals = set.mToonSphericalNormals ? 1.0f : 0.0f;
        material.mPivotPoint = set.mToonSphericalNormalCenter;
        material.mToonMaterialColor = set.mToonMaterialColor;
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
    const bool shadowVisible = !mesh->mbDeformable && mbReceiveShadowsNew &&
                               (context.mPassMask & RenderPassBit(eRenderPassShadowReceive)) != 0;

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
        screen->SetDepthOfField(camera);
        screen->ComputeHash();
        base.mpInterfaces[Z4DrawRecord::eSlotScreenSpace] = screen;
    }

    if (mbMaterialDirty)
        RefreshMaterials();

    const int count = std::min(mesh->mTriangleSets.GetSize(), mTriangleSetInstances.GetSize());
    if ((context.mPassMask & RenderPassBit(eRenderPassAlpha)) != 0 && Is3DAlpha()) {
        for (int i = 0; i < count; ++i)
            SubmitTriangleSet(RenderPassBit(eRenderPassAlphaDepthSweep), base, camera, skeleton, i,
                              *context.mpPassLists, shadowVisible);
    }
    // Static sets with an octree draw the ranges of its nodes in view. A shadow camera is fitted
    // around the casters, whose parts before its near plane the map still takes (held at the
    // plane): its walk would cull only those, so casters are drawn whole.
    const bool walkOctrees = context.mCullingMode != kShadowCullingMode;
    for (int i = 0; i < count; ++i)
        SubmitTriangleSet(context.mPassMask, base, camera, skeleton, i, *context.mpPassLists, shadowVisible,
                          walkOctrees);
}

// What one triangle set draws this time: the passes it takes and the texture instance it shows.
struct RenderObject_Mesh::SetDraw {
    D3DMesh* mpMesh = nullptr;
    D3DMesh::TriangleSet* mpSet = nullptr;
    TriangleSetInstance* mpMaterial = nullptr;
    std::uint32_t mPassMask = 0;
    Agent* mpAgent = nullptr;
    Node* mpNode = nullptr;
    Vector3 mScale; // the object's: axis scale times object scale
    bool mbSemiTransparent = false;
    bool mbAlphaDepthWrite = false;
    bool mbAlphaSweep = false;
    bool mbAlpha = false;
    bool mbWriteDepth = false;
    bool mbReceiveShadows = false;
    bool mbDepthOfField = false;
    const TextureInstance* mpTexture = nullptr;
    Vector3 mRenderScale{1.0f, 1.0f, 1.0f};
    Symbol mLightGroup;
    bool mbMirrored = false;
    Z4Texture* mpMoviePicture = nullptr;
    // The octree's runs in view and their indices, when the set draws through its octree; the
    // set's own geometry then stays here for the passes that draw it whole.
    const Z4IndexBuffer* mpOctreeIndices = nullptr;
    const Z4DrawRecord::DrawRange* mpOctreeRanges = nullptr;
    int mOctreeRangeCount = 0;
    const Z4IndexBuffer* mpWholeIndices = nullptr;
    const Z4DrawRecord::DrawRange* mpWholeRanges = nullptr;
    int mWholeRangeCount = 0;

    bool Requests(int pass) const { return (mPassMask & RenderPassBit(pass)) != 0; }
    bool ThroughOctree() const { return mpOctreeRanges != nullptr; }
};

namespace {

// Hands copies of a set's record to the pass lists, one per pass, each with its pass effect and
// its own state changes. The main passes of a set that shows a movie draw with the movie effect.
class SetPassSubmitter {
public:
    // The set's own geometry, for the passes of a set drawn through its octree that draw it whole.
    struct Whole {
        const Z4IndexBuffer* mpIndices = nullptr;
        const Z4DrawRecord::DrawRange* mpRanges = nullptr;
        int mRangeCount = 0;
    };

    SetPassSubmitter(const Z4DrawRecord& record, D3DMesh::TriangleSet& set, Z4Texture* moviePicture,
                     RenderPassLists& lists, const Whole* whole = nullptr)
        : mRecord(record), mSet(set), mpMoviePicture(moviePicture), mLists(lists), mpWhole(whole) {}

    template <class Change> void Add(int effect, int pass, Change&& change) const {
        Z4DrawRecord* copy = mHeap.New<Z4DrawRecord>(mRecord);
        if (copy == nullptr)
            return;
        copy->mpEffect = mSet.GetPassEffect(effect, 0);
        copy->mEffectIndex = mSet.GetPassEffectIndex(effect);
        Finish(*copy, effect, pass, change);
    }
    void Add(int pass) const {
        Add(pass, pass, [](Z4RenderStateBlock&) {});
    }

    template <class Change> void AddMain(int effect, int pass, Change&& change) const {
        if (mpMoviePicture == nullptr) {
            Add(effect, pass, change);
            return;
        }
        Z4DrawRecord* copy = mHeap.New<Z4DrawRecord>(mRecord);
        if (copy == nullptr)
            return;
        const Handle<Z4EffectBinary> movie = Z4EffectManager::GetEffectHandle(kMovieEffect, mSet.mEffectFeatures, 0);
        copy->mpEffect = !movie.IsEmpty() && (movie.IsLoaded() || movie.ObjectExists()) ? movie.GetObject() : nullptr;
        copy->mEffectIndex = kMovieEffect;
        Finish(*copy, effect, pass, change);
    }

private:
    template <class Change> void Finish(Z4DrawRecord& copy, int effect, int pass, Change& change) const {
        copy.mEffectFeatures = mSet.mEffectFeatures;
        copy.mPass = effect;
        change(copy.mRenderState);
        // Neighbouring nodes share the triangles that cross their boxes: a pass that blends (the
        // received shadows always do) would lay those twice, so it draws the set whole.
        if (mpWhole != nullptr &&
            (copy.mRenderState.GetValue(eRenderStateBlend) != 0 || pass == eRenderPassShadowReceive)) {
            copy.mpIndexBuffer = mpWhole->mpIndices;
            copy.mpRanges = mpWhole->mpRanges;
            copy.mRangeCount = mpWhole->mRangeCount;
        }
        copy.UpdateSortKey();
        mLists.Add(pass, &copy);
    }

    LinearHeap& mHeap = LinearHeap::GetRenderHeap();
    const Z4DrawRecord& mRecord;
    D3DMesh::TriangleSet& mSet;
    Z4Texture* mpMoviePicture;
    RenderPassLists& mLists;
    const Whole* mpWhole;
};

} // namespace

bool RenderObject_Mesh::SubmitTriangleSet(std::uint32_t passMask, const Z4DrawRecord& base, Camera* camera,
                                          SkeletonInstance* skeleton, int setIndex, RenderPassLists& lists,
                                          bool shadowVisible, bool walkOctree) {
    D3DMesh* mesh = mpMesh != nullptr ? mpMesh : GetLoadableMesh();
    if (mesh == nullptr || setIndex < 0 || setIndex >= mesh->mTriangleSets.GetSize() ||
        setIndex >= mTriangleSetInstances.GetSize())
        return false;
    SetDraw draw;
    draw.mpMesh = mesh;
    draw.mpSet = &mesh->mTriangleSets[setIndex];
    draw.mpMaterial = &mTriangleSetInstances[setIndex];
    draw.mPassMask = passMask;
    if (!ChooseSetPasses(draw, camera, shadowVisible) || !ChooseSetTexture(draw) ||
        (walkOctree && !ChooseSetRanges(draw, camera)))
        return false;

    Z4DrawRecord* record = LinearHeap::GetRenderHeap().New<Z4DrawRecord>(base);
    if (record == nullptr)
        return false;
    AttachSetSkinning(draw, *record, camera, skeleton);
    AttachSetMaterial(draw, *record, camera);
    AttachSetTextures(draw, *record);
    FillSetState(draw, *record, camera);
    FillSetGeometry(draw, *record);
    SubmitSetPasses(draw, *record, lists);
    return true;
}

bool RenderObject_Mesh::ChooseSetPasses(SetDraw& draw, Camera* camera, bool shadowVisible) {
    const D3DMesh& mesh = *draw.mpMesh;
    const D3DMesh::TriangleSet& set = *draw.mpSet;
    draw.mpAgent = GetAgent();
    draw.mpNode = draw.mpAgent != nullptr ? draw.mpAgent->GetNode() : nullptr;
    draw.mScale = mAxisScale * mObjectScale;

    draw.mbSemiTransparent = mbConstantAlpha && mAlphaStreamValue >= 0.0f && mAlphaStreamValue < 1.0f;
    draw.mbAlphaDepthWrite = mbZWriteAlpha;
    if ((mbForceAsAlpha && ForcedAlphaWritesDepth()) ||
        (mbConstantAlpha && mbZ3DAlpha && (mAlphaStreamValue == 0.0f || mAlphaStreamValue == 1.0f)))
        draw.mbAlphaDepthWrite = true;
    draw.mbAlphaSweep = draw.Requests(eRenderPassAlphaDepthSweep) && Is3DAlpha();
    draw.mbAlpha = (set.mAlphaMode != RenderDevice::kBlendNormal && set.mAlphaMode != RenderDevice::kBlendAlphaTest) ||
                   mbConstantAlpha || mbForceAsAlpha;

    if (!mesh.mbDeformable && mbCulling && camera != nullptr && draw.mpNode != nullptr &&
        !camera->BoxInFrustum(set.mBoundingBox, draw.mpNode->GetGlobalTransform(), draw.mScale))
        return false;

    draw.mbWriteDepth = mbZWrite && draw.Requests(eRenderPassPreZ);
    if ((set.mAlphaMode != RenderDevice::kBlendNormal || set.mbToonRendering) && mbColorWrite)
        draw.mbWriteDepth = false;
    draw.mbReceiveShadows = draw.Requests(eRenderPassShadowReceive) && !draw.mbAlpha && mbReceiveShadowsNew &&
                            set.mReceiveShadows && (mesh.mbDeformable || shadowVisible);
    return true;
}

bool RenderObject_Mesh::ChooseSetTexture(SetDraw& draw) {
    // The set's texture instance: hideable, scaled, mirrored, lit by its group.
    const D3DMesh::TriangleSet& set = *draw.mpSet;
    const TextureInstance* texture = nullptr;
    if (draw.mpAgent != nullptr && set.mDiffuseTextureIndex >= 0 &&
        set.mDiffuseTextureIndex < mTextureInstances.GetSize())
        texture = &mTextureInstances[set.mDiffuseTextureIndex];
    if (texture != nullptr && texture->mbHidden)
        return false;
    draw.mpTexture = texture;
    if (texture == nullptr)
        return true;
    draw.mRenderScale = texture->mRenderScale;
    draw.mLightGroup = texture->mLightGroup;
    const Vector3 axes = Scaled(draw.mScale, draw.mRenderScale);
    draw.mbMirrored = axes.x * axes.y * axes.z < 0.0f;
    // A movie that plays into the entry shows its current picture with the movie effect in the
    // main passes; until its first frame the entry's own texture shows.
    if (texture->mpMoviePlayer != nullptr && GetMeshHooks().mpGetMoviePicture != nullptr)
        draw.mpMoviePicture = GetMeshHooks().mpGetMoviePicture(texture->mpMoviePlayer);
    return true;
}

bool RenderObject_Mesh::ChooseSetRanges(SetDraw& draw, Camera* camera) {
    D3DMesh& mesh = *draw.mpMesh;
    D3DMesh::TriangleSet& set = *draw.mpSet;
    // The tree knows where the set's triangles rest: a deformable mesh moves them, a
    // camera-facing or bone-carried set is not where its node puts it, and a blending set would
    // blend twice the triangles its nodes share. Those, and objects that are not culled, draw
    // the set whole.
    if (!set.mpOctree || mesh.mbDeformable || (mesh.mFlags.mFlags & D3DMesh::kRigidBones) != 0 || mbCameraFacing ||
        !mbCulling || draw.mbAlpha || camera == nullptr || draw.mpNode == nullptr)
        return true;
    Octree_Triangles& octree = *set.mpOctree;
    const Z4IndexBuffer* indices = octree.GetDrawIndices(mesh.GetNumVerts(), set.mNumPrimitives, mesh.mName.c_str());
    if (indices == nullptr)
        return true;

    // Reused from frame to frame (main thread only).
    static std::vector<OctreeDrawRange> sVisible;
    static std::vector<const BoundingBox*> sBoxes;
    sBoxes.clear();
    std::int32_t culledNodes = 0;
    std::int32_t culledTriangles = 0;
    octree.CollectVisible(*camera, sVisible, sBoxes, culledNodes, culledTriangles, draw.mpNode->GetGlobalTransform(),
                          draw.mScale);
    RenderDevice::OctreeStatistics figures;
    figures.mNodesCulled = static_cast<std::uint32_t>(culledNodes);
    figures.mTrianglesCulled = static_cast<std::uint32_t>(culledTriangles);

    // The root's own range stands for the set whole; it comes alone.
    if (!sVisible.empty() && sVisible.front().mpIndexBuffer == nullptr) {
        figures.mNodesDrawn = 1;
        figures.mTrianglesDrawn = static_cast<std::uint32_t>(std::max(set.mNumPrimitives, 0));
        figures.mRuns = 1;
        RenderDevice::CountOctreeWalk(figures);
        return true;
    }
    Z4DrawRecord::DrawRange* ranges = nullptr;
    const int rangeCount = OctreeRuns(octree, sVisible, sBoxes, &ranges, figures);
    RenderDevice::CountOctreeWalk(figures);
    if (rangeCount == 0)
        return false;
    draw.mpOctreeIndices = indices;
    draw.mpOctreeRanges = ranges;
    draw.mOctreeRangeCount = rangeCount;
    return true;
}

void RenderObject_Mesh::AttachSetSkinning(const SetDraw& draw, Z4DrawRecord& record, Camera* camera,
                                          SkeletonInstance* skeleton) {
    D3DMesh& mesh = *draw.mpMesh;
    const D3DMesh::TriangleSet& set = *draw.mpSet;
    if ((mesh.mFlags.mFlags & D3DMesh::kRigidBones) != 0) {
        auto* matrices = LinearHeap::GetRenderHeap().New<Z4EffectMatrixInterface>();
        if (matrices == nullptr ||
            !matrices->Set(draw.mpAgent, camera, draw.mScale, mbCameraFacing, mCamFacingType.mCameraFacingType))
            return;
        if (set.mBoneMatrixIndex >= 0 && set.mBoneMatrixIndex < kBonePaletteSize)
            matrices->mWorld = BonePalette()[static_cast<std::size_t>(set.mBoneMatrixIndex)] * matrices->mWorld;
        matrices->ComputeHash();
        record.mpInterfaces[Z4DrawRecord::eSlotMatrices] = matrices;
        return;
    }
    if ((set.mEffectFeatures & D3DMesh::eFeatureSkinning) == 0 || skeleton == nullptr)
        return;
    bool made = false;
    Z4EffectSkinningInterface* skinning =
        FindOrAddSkinningParameters(skeleton, &mesh, set.mBonePaletteIndex, draw.mRenderScale.x, &made);
    if (skinning != nullptr && made) {
        // The palette names its bones; the skeleton is posed before its joints are read.
        mesh.ResolveBoneIndices(skeleton->GetSkeleton());
        skeleton->Update();
        const int joints = skeleton->ComputeSkinningMatrices(BonePalette().data(), kBonePaletteSize);
        std::array<Matrix4, Z4EffectSkinningInterface::kMaxBones> bones;
        int boneCount = 0;
        if (const DCArray<D3DMesh::PaletteEntry>* palette = mesh.GetBonePalette(set)) {
            for (const D3DMesh::PaletteEntry& entry : *palette) {
                if (boneCount == Z4EffectSkinningInterface::kMaxBones)
                    break;
                Matrix4& bone = bones[static_cast<std::size_t>(boneCount++)];
                bone.SetIdentity();
                if (entry.mSkeletonIndex >= 0 && entry.mSkeletonIndex < joints)
                    bone = BonePalette()[static_cast<std::size_t>(entry.mSkeletonIndex)];
            }
        }
        skinning->SetBones(bones.data(), boneCount, draw.mRenderScale.x);
        skinning->ComputeHash();
    }
    record.mpInterfaces[Z4DrawRecord::eSlotSkinning] = skinning;
}

void RenderObject_Mesh::AttachSetMaterial(SetDraw& draw, Z4DrawRecord& record, Camera* camera) {
    const D3DMesh::TriangleSet& set = *draw.mpSet;
    TriangleSetInstance& material = *draw.mpMaterial;
    if (draw.mbReceiveShadows) {
        auto* shadows = LinearHeap::GetRenderHeap().New<Z4EffectShadowInterface>();
        if (shadows != nullptr && shadows->Set(draw.mpAgent, camera, draw.mpMesh->mbDeformable)) {
            shadows->ComputeHash();
            record.mpInterfaces[Z4DrawRecord::eSlotShadows] = shadows;
        } else {
            draw.mbReceiveShadows = false;
        }
    }

    record.mpInterfaces[Z4DrawRecord::eSlotMaterial] = &material;

    if (!draw.mpMesh->mbSimpleLights && draw.mpNode != nullptr) {
        Scene* scene = GetScene();
        LightGroup* group = scene != nullptr ? scene->GetLightGroup(draw.mLightGroup, false) : nullptr;
        material.mLights.Compute(group, draw.mpNode->GetGlobalTransform().mTrans, set.mBoundingSphere.mRadius,
                                 set.mAmbientColor, mbConstantAlpha ? mAlphaStreamValue : 1.0f);
        material.mLights.ComputeHash();
        record.mpInterfaces[Z4DrawRecord::eSlotLights] = &material.mLights;
    }
}

void RenderObject_Mesh::AttachSetTextures(const SetDraw& draw, Z4DrawRecord& record) {
    const D3DMesh& mesh = *draw.mpMesh;
    const D3DMesh::TriangleSet& set = *draw.mpSet;
    const TextureInstance* texture = draw.mpTexture;
    auto* textures = LinearHeap::GetRenderHeap().New<Z4EffectTexturesInterface>();
    if (textures == nullptr)
        return;
    textures->mpDiffuse = set.GetDiffuseMap();
    textures->mpLightMap = set.GetLightMap();
    // The maps the set's features ask for (the detail map has no feature of its own).
    const auto wants = [&set](std::uint32_t feature) { return (set.mEffectFeatures & feature) != 0; };
    textures->mpDetailMap = set.mhDetailMap.IsEmpty() ? nullptr : set.mhDetailMap.GetObject();
    textures->mpBumpMap = wants(D3DMesh::eFeatureBump) ? set.GetBumpMap() : nullptr;
    textures->mbBumpAsNormalMap = set.mbBumpAsNormalMap;
    textures->mpSpecularColorMap = wants(D3DMesh::eFeatureSpecularColorMap) ? set.GetSpecularColorMap() : nullptr;
    textures->mpEnvMap = wants(D3DMesh::eFeatureEnvironment) ? set.GetEnvMap() : nullptr;
    textures->mpAmbientMap = wants(D3DMesh::eFeatureAmbientMap) ? set.GetAmbientMap() : nullptr;
    // Toon sets and every set of a cartoon mesh (whose body the toon light draws) quantise
    // their light through the ramp of their shade count.
    if (set.mbToonRendering || mbFXCartoon)
        textures->mpToonRamp = set.GetToonRamp();
    if (texture != nullptr) {
        textures->mpDiffuse = draw.mpMoviePicture != nullptr ? draw.mpMoviePicture : UsedTexture(texture->mhTexture);
        if (set.mUVGenMode == D3DMesh::TriangleSet::eUVGENPositionCameraSpace) {
            textures->mbScreenSpace = true;
        } else {
            textures->SetTransform(
                Vector2(texture->mMoveU, texture->mMoveV),
                Vector2(texture->mScaleU * mesh.mTexCoordFactors[0], texture->mScaleV * mesh.mTexCoordFactors[1]),
                texture->mRotate);
        }
    }
    if (set.mLightMapTextureIndex >= 0 && set.mLightMapTextureIndex < mLightMapTextureInstances.GetSize())
        textures->mpLightMap = UsedTexture(mLightMapTextureInstances[set.mLightMapTextureIndex].mhTexture);
    textures->ComputeHash();
    record.mpInterfaces[Z4DrawRecord::eSlotTextures] = textures;
}

void RenderObject_Mesh::FillSetState(SetDraw& draw, Z4DrawRecord& record, Camera* camera) {
    const D3DMesh::TriangleSet& set = *draw.mpSet;
    // Depth sorts the set by its bounding sphere's nearest point.
    const bool depthPasses =
        draw.mbWriteDepth || draw.Requests(eRenderPassDepthOfField) || draw.Requests(eRenderPassAlphaDepthOfField);
    draw.mbDepthOfField = camera != nullptr && camera->mbDOFEnabled && depthPasses;
    if (depthPasses) {
        Matrix4 world;
        world.SetIdentity();
        if (auto* matrices = static_cast<Z4EffectMatrixInterface*>(record.mpInterfaces[Z4DrawRecord::eSlotMatrices]))
            world = matrices->mWorld;
        Vector3 centre = TransformPoint(set.mBoundingSphere.mCenter, world);
        if (camera != nullptr)
            centre = TransformPoint(centre, camera->GetViewMatrix());
        record.mSortDepth = -centre.z - set.mBoundingSphere.mRadius;
    }
    record.mbDepthOfField = draw.mbDepthOfField;

    Z4RenderStateBlock& state = record.mRenderState;
    state.SetValue(eRenderStateDepthTest, mbZTest ? 1u : 0u);
    state.SetValue(eRenderStateDepthWrite, mbZWrite ? 1u : 0u);
    state.SetValue(eRenderStateDepthFunction, static_cast<std::uint32_t>(mZFunc.mZTestType));
    state.SetValue(eRenderStateCullMode, set.mbDoubleSided && !set.mbToonRendering ? 1u : (draw.mbMirrored ? 3u : 2u));
    state.SetBlendMode(draw.mpMaterial->mAlphaMode, draw.mbSemiTransparent);
    state.SetValue(eRenderStateColorWriteMask, 7u);
}

void RenderObject_Mesh::FillSetGeometry(SetDraw& draw, Z4DrawRecord& record) {
    const D3DMesh& mesh = *draw.mpMesh;
    const D3DMesh::TriangleSet& set = *draw.mpSet;
    // Animated streams where the set is animated and the blend ran this frame.
    const bool animated = set.mbVertexAnimation;
    record.mpStreams = {
        animated && mbAnimatedPositionsValid && mpAnimatedPositions != nullptr ? mpAnimatedPositions
                                                                               : mesh.mpPositionBuffer.get(),
        animated && mbAnimatedNormalsValid && mpAnimatedNormals != nullptr ? mpAnimatedNormals
                                                                           : mesh.mpNormalBuffer.get(),
        mpAlphaBuffer != nullptr ? mpAlphaBuffer : mesh.mpVertexAlphaBuffer.get(),
        mesh.mpUV0Buffer.get(),
        mesh.mpUV1Buffer.get(),
        mesh.mpTangentBuffer.get(),
        mesh.mpSmoothNormalBuffer.get(),
    };
    if (mesh.mbDeformable && (mesh.mFlags.mFlags & D3DMesh::kRigidBones) == 0) {
        record.mpStreams[7] = mesh.mpBlendWeightBuffer.get();
        record.mpStreams[8] = mesh.mpBlendIndexBuffer.get();
    }
    record.mpIndexBuffer = mesh.mpIndexBuffer.get();
    record.mMinVertex = static_cast<std::uint32_t>(std::max(set.mMinVertIndex, 0));
    record.mMaxVertex = static_cast<std::uint32_t>(std::max(set.mMaxVertIndex, 0));
    const int strips = set.mTriStrips.GetSize();
    const int maxRanges = 1 + std::max(strips - 1, 0);
    auto* ranges = static_cast<Z4DrawRecord::DrawRange*>(LinearHeap::GetRenderHeap().Alloc(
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
    record.mpRanges = ranges;
    record.mRangeCount = rangeCount;
    if (draw.ThroughOctree()) {
        draw.mpWholeIndices = record.mpIndexBuffer;
        draw.mpWholeRanges = ranges;
        draw.mWholeRangeCount = rangeCount;
        record.mpIndexBuffer = draw.mpOctreeIndices;
        record.mpRanges = draw.mpOctreeRanges;
        record.mRangeCount = draw.mOctreeRangeCount;
    }
}

void RenderObject_Mesh::SubmitSetPasses(const SetDraw& draw, const Z4DrawRecord& record, RenderPassLists& lists) {
    D3DMesh::TriangleSet& set = *draw.mpSet;
    const SetPassSubmitter::Whole whole{draw.mpWholeIndices, draw.mpWholeRanges, draw.mWholeRangeCount};
    const SetPassSubmitter submit(record, set, draw.mpMoviePicture, lists, draw.ThroughOctree() ? &whole : nullptr);
    const bool alphaDepthWrite = draw.mbAlphaDepthWrite;
    const auto asIs = [](Z4RenderStateBlock&) {};
    const auto alphaDepth = [alphaDepthWrite](Z4RenderStateBlock& s) {
        s.SetValue(eRenderStateDepthWrite, alphaDepthWrite ? 1u : 0u);
        s.SetValue(eRenderStateDepthFunction, 4u);
    };
    const bool glows = set.mGlowIntensity > 0.0f;

    if (draw.mbAlpha) {
        if (draw.mbAlphaSweep)
            submit.Add(eRenderPassAlphaDepthSweep, eRenderPassAlpha, asIs);
    } else if (draw.mbWriteDepth) {
        submit.Add(eRenderPassPreZ);
    }
    if (!mbColorWrite)
        return;
    if (draw.mbAlpha) {
        if (draw.Requests(eRenderPassAlpha))
            submit.AddMain(eRenderPassAlpha, eRenderPassAlpha, alphaDepth);
        if ((alphaDepthWrite || draw.mbAlphaSweep) && draw.mbDepthOfField)
            submit.Add(eRenderPassAlphaDepthOfField, eRenderPassAlphaDepthOfField, alphaDepth);
        if (glows && draw.Requests(eRenderPassAlphaGlow))
            submit.Add(eRenderPassAlphaGlow, eRenderPassAlphaGlow, [](Z4RenderStateBlock& s) {
                s.SetValue(eRenderStateDepthWrite, 0u);
                s.SetValue(eRenderStateDepthTest, 1u);
            });
    } else {
        if (mbFXCartoon)
            mbMaterialDirty = true;
        if (draw.Requests(eRenderPassOpaque) && !mbFXCartoon)
            submit.AddMain(eRenderPassOpaque, eRenderPassOpaque, asIs);
        if (draw.mbDepthOfField)
            submit.Add(eRenderPassDepthOfField);
        if (glows && draw.Requests(eRenderPassOpaqueGlow))
            submit.Add(eRenderPassOpaqueGlow);
        if (mbFXCartoon) {
            for (int pass : {eRenderPassCartoonNormals, eRenderPassOutline, eRenderPassOutlineDepth}) {
                if (draw.Requests(pass))
                    submit.Add(pass);
            }
            if (draw.Requests(eRenderPassCartoonBody)) {
                set.mToonSphericalNormalCenter = ToonSphericalNormalCentre(set);
                // The body's spherical normals point away from this frame's centre.
                draw.mpMaterial->mPivotPoint = set.mToonSphericalNormalCenter;
                draw.mpMaterial->ComputeHash();
                submit.Add(eRenderPassCartoonBody);
            }
        }
        if (draw.mbReceiveShadows) {
            const Scene* scene = GetScene();
            const std::uint32_t factor = PackColor(scene != nullptr ? scene->mShadowColor : Color());
            submit.Add(eRenderPassShadowReceive, eRenderPassShadowReceive,
                       [factor](Z4RenderStateBlock& s) { s.SetValue(eRenderStateBlendFactor, factor); });
        }
    }
    if (draw.Requests(eRenderPassGlow) && glows)
        submit.Add(eRenderPassGlow);
    if (draw.Requests(eRenderPassShadowCast) && mbCastShadows)
        submit.Add(eRenderPassShadowCast);
    if (draw.Requests(eRenderPass2DShadow) && mbCast2DShadows)
        submit.Add(eRenderPass2DShadow);
}

Vector3 RenderObject_Mesh::ToonSphericalNormalCentre(const D3DMesh::TriangleSet& set) {
    // The joint of the agent's own skeleton that the set names; the origin without one.
    Vector3 centre;
    if (SkeletonInstance* own = SkeletonInstance::FindOnAgent(GetAgent())) {
        if (SklNodeData* joint = own->FindNodeData(Symbol(set.GetToonSphericalNormalBoneName())))
            centre = joint->mpNode->GetGlobalTransform().mTrans;
    }
    return centre;
}

bool RenderObject_Mesh::GetShadowCasterSphere(Sphere* sphere) {
    Agent* agent = GetAgent();
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    if (sphere == nullptr || !mbDraw || !mbCastShadows || node == nullptr || GetLoadableMesh() == nullptr)
        return false;
    const Vector3 scale = mAxisScale * mObjectScale;
    const Transform& world = node->GetGlobalTransform();
    sphere->mCenter = Scaled(mBoundingSphere.mCenter, scale) * world.mRot + world.mTrans;
    sphere->mRadius = mBoundingSphere.mRadius * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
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
