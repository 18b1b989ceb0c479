#pragma once

#include "animation/Z4VertexSampleDataBase.h"
#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Ptr.h"
#include "containers/SArray.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/math/BoundingBox.h"
#include "core/math/Color.h"
#include "core/math/Sphere.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "mesh/ClonedPtr.h"
#include "mesh/Octree_Triangles.h"
#include "meta/Flags.h"
#include "meta/Long32.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "render/ShaderParams.h"
#include "render/Z4EffectBinary.h"
#include "render/Z4Texture.h"
#include "renderframe/Z4Buffers.h"
#include "resources/Handle.h"

#include <array>
#include <cstdint>
#include <vector>

class Skeleton;

// A mesh resource ("d3dmesh"): vertex streams, an index buffer, material ranges (triangle sets),
// bone palettes, the vertex ranges vertex animations drive, and the tool's bookkeeping of
// animated vertices. Copies are deep: every buffer, octree and container is the copy's own; the
// two rest-sample blocks are shared by reference count (they are copied before writing).
//
// Main thread only.
class D3DMesh {
public:
    // Bits of mFlags: which streams a file holds, and the rigid-bone mode.
    static constexpr std::uint32_t kHasIndexBuffer = 0x1;
    static constexpr std::uint32_t kHasPositions = 0x2;
    static constexpr std::uint32_t kHasNormals = 0x4;
    static constexpr std::uint32_t kHasSmoothNormals = 0x8;
    static constexpr std::uint32_t kHasBlendWeights = 0x10;
    static constexpr std::uint32_t kHasBlendIndices = 0x20;
    static constexpr std::uint32_t kHasUV0 = 0x40;
    static constexpr std::uint32_t kHasUV1 = 0x80;
    static constexpr std::uint32_t kHasUV2 = 0x100;
    static constexpr std::uint32_t kHasUV3 = 0x200;
    static constexpr std::uint32_t kHasTangents = 0x400;
    static constexpr std::uint32_t kHasVertexAlpha = 0x800;
    static constexpr std::uint32_t kRigidBones = 0x20000;
    // Stream kind (mType) of the vertex-alpha stream.
    static constexpr std::int32_t kVertexAlphaType = 6;

    // The material interface's feature bits that SelectEffects sets.
    enum EffectFeature : std::uint32_t {
        eFeatureSkinning = 0x1,
        eFeatureBump = 0x2,
        eFeatureSpecularColorMap = 0x4,
        eFeatureLightMap = 0x8,
        eFeatureEnvironment = 0x10,
        eFeatureAmbientMap = 0x20,
        eFeatureSpecular = 0x40,
    };

    struct PaletteEntry {
        static void RegisterMetaClass(MetaClassDescription* description);

        Symbol mBoneName;
        std::int32_t mSkeletonIndex = 0; // joint in the skeleton, resolved at run time
    };

    struct BoneEntry {
        static void RegisterMetaClass(MetaClassDescription* description);

        Symbol mBoneName;
        ulong32 mSkeletonIndex = 0;
        ulong32 mTextureIndex = 0;
    };

    // A new entry is all zero.
    struct SkinningEntry {
        static void RegisterMetaClass(MetaClassDescription* description);

        ulong32 mNumVerts = 0;
        ulong32 mBoneCount = 0;
        SArray<unsigned short, 3> mBoneIndex;
    };

    struct VertexAnimation {
        static void RegisterMetaClass(MetaClassDescription* description);

        Symbol mName;
        Map<Symbol, float> mResourceGroupMembership;
        std::int32_t mStartIndex = 0;
        std::int32_t mNumVertices = 0;
    };

    struct AnimatedVertexEntry {
        static void RegisterMetaClass(MetaClassDescription* description);

        Symbol mGroupName;
        Symbol mSubGroupName;
        DArray<int> mBufferIndices;
        Map<Symbol, float> mResourceGroupMembership;
        std::int32_t mBufferOffset = 0;
    };

    struct AnimatedVertexSubGroupEntry {
        static void RegisterMetaClass(MetaClassDescription* description);

        Symbol mName;
        Map<Symbol, float> mResourceGroupMembership;
        DArray<int> mVertexIndices;
        std::int32_t mVertexOffset = 0;
        std::int32_t mNumVertices = 0;
    };

    struct AnimatedVertexGroupEntry {
        static void RegisterMetaClass(MetaClassDescription* description);

        Symbol mName;
        Map<Symbol, AnimatedVertexSubGroupEntry> mSubEntries;
        std::int32_t mVertexOffset = -1;
    };

    // A material range of the index buffer with its textures, material values and effects.
    // Copies clone the octree.
    class TriangleSet : public ShaderParams {
    public:
        static constexpr int kPassCount = 18;

        // RenderDevice::kBlend* values of mAlphaMode.
        enum AlphaMode : std::int32_t {
            eBlendNormal = 0,
            eBlendAlpha = 1,
            eBlendAlphaAlphaTest = 2,
            eBlendAlphaTest = 3,
            eBlendInvAlphaTest = 4,
        };
        // mToonNumShades: the bands of the toon light ramp, 7 down to 2, or the set's own ramp
        // texture (mhToonLightQuantized).
        static constexpr std::int32_t kNumToonShades7 = 0;
        static constexpr std::int32_t kNumToonShades6 = 1;
        static constexpr std::int32_t kNumToonShades5 = 2;
        static constexpr std::int32_t kNumToonShades4 = 3;
        static constexpr std::int32_t kNumToonShades3 = 4;
        static constexpr std::int32_t kNumToonShades2 = 5;
        static constexpr std::int32_t kNumToonShadesUseTexture = 6;
        static constexpr std::int32_t eUVGENPositionCameraSpace = 1;

        TriangleSet();
        TriangleSet(const TriangleSet&) = default;
        TriangleSet& operator=(const TriangleSet&) = default;
        TriangleSet(TriangleSet&&) noexcept = default;
        TriangleSet& operator=(TriangleSet&&) noexcept = default;
        ~TriangleSet() override = default;

        static void RegisterMetaClass(MetaClassDescription* description);
        // eMetaOpSerialize: the members, a discarded string, a second one when
        // mbHasPixelShader_RemoveMe, then the octree when mbHasOctree.
        static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);

        // Chooses the feature bits and one effect per render pass from the textures and material
        // values. mesh supplies mbDeformable and the rigid-bone bit.
        void SelectEffects(const D3DMesh& mesh);
        // The base effect index SelectEffects chooses for passes 1, 2, 5, 6 and 9.
        std::int32_t GetBaseEffectIndex() const;
        // The effect index chosen for a pass (0 .. 17); -1 before SelectEffects or outside.
        std::int32_t GetPassEffectIndex(std::int32_t pass) const;
        // The pass's effect, loaded, in the variant's form; stamped as drawn in this render
        // frame. Null outside 0 .. 17, before SelectEffects, or when it cannot be loaded.
        Z4EffectBinary* GetPassEffect(std::int32_t pass, std::int32_t variant);

        // Whether mfReflectivity is above 0.01.
        bool IsReflective() const { return mfReflectivity > 0.01f; }

        // ShaderParams.
        float GetBumpHeight() const override { return mfBumpHeight; }
        Z4Texture* GetBumpMap() const override;
        Z4Texture* GetLightMap() const override;
        Z4Texture* GetOutlineDiscontinuityMap() const override;
        float GetEccentricity() const override { return mfEccentricity; }
        Color GetSpecularColor() const override { return mSpecularColor; }
        Color GetAmbientColor() const override { return mAmbientColor; }
        bool IsSelfIlluminated() const override { return mbSelfIlluminated; }
        // Loaded or locatable, without loading it.
        bool HasLightMap() const override;
        bool IsInstanceParams() const override { return false; }
        std::int32_t GetAlphaMode() const override { return mAlphaMode; }
        Z4Texture* GetEnvMap() const override;
        Z4Texture* GetSpecularColorMap() const override;
        Z4Texture* GetAmbientMap() const override;
        Z4Texture* GetDiffuseMap() const override;
        float GetReflectivity() const override { return mfReflectivity; }
        // The renderer's current transforms.
        const Matrix4* GetProjectionMatrix() const override;
        const Matrix4* GetViewMatrix() const override;
        const Matrix4* GetWorldMatrix() const override;
        bool UsesToonSphericalNormals() const override { return mToonSphericalNormals; }
        String GetToonSphericalNormalBoneName() const override { return mToonSphericalNormalBoneName; }
        Vector3 GetToonSphericalNormalCenter() const override { return mToonSphericalNormalCenter; }
        Vector3 GetBoundsCenter() const override { return mBoundingBox.GetCenter(); }
        // Length of half the box diagonal.
        float GetBoundsRadius() const override;
        const Symbol* GetLightingGroup() const override { return &mLightingGroup; }
        float GetReceiveShadowIntensity() const override { return mReceiveShadowIntensity; }
        bool GetReceiveShadows() const override { return mReceiveShadows; }
        Z4Texture* GetToonLightQuantizedMap() const override;
        // The ramp that quantises the set's toon light: its own texture for
        // kNumToonShadesUseTexture, else the renderer's ramp of that many bands; a value outside
        // the enumeration, or a missing own texture, gives the 4-band ramp. Null without a
        // device's ramps.
        Z4Texture* GetToonRamp() const;
        Color GetToonOutlineColor() const override { return mToonOutlineColor; }
        Color GetToonMaterialColor() const override { return mToonMaterialColor; }
        float GetToonOutlineHalfSize() const override { return mToonOutlineSize * 0.5f; }
        Vector2 GetToonOffset() const override { return mToonOffset; }
        float GetToonMaxZConstOutlineSize() const override { return mToonMaxZConstOutlineSize; }
        float GetToonMinZConstOutlineSize() const override { return mToonMinZConstOutlineSize; }
        bool IsToonRendering() const override { return mbToonRendering; }
        bool NeedsSWSkinning() const override { return mNeedSWSkinning; }
        bool NeedsComputeOutline() const override { return mNeedComputeOutline; }
        bool NeedsRenderOutline() const override { return mNeedRenderOutline; }
        float GetGlowIntensity() const override { return mGlowIntensity; }
        bool IsBumpAsNormalMap() const override { return mbBumpAsNormalMap; }
        float GetSpecularOnAlpha() const override { return mSpecularOnAlpha; }

        std::array<Handle<Z4EffectBinary>, kPassCount> mhPassEffects;
        std::array<std::int32_t, kPassCount> mPassEffectIndices; // -1: none chosen
        std::uint32_t mEffectFeatures = 0;
        std::int32_t mLightMapTextureIndex = -1;
        std::int32_t mDiffuseTextureIndex = -1;
        Symbol mVertexShaderName;
        Symbol mPixelShaderName;
        std::int32_t mBonePaletteIndex = -1;
        std::int32_t mBoneMatrixIndex = -1;
        std::int32_t mGeometryFormat = 0;
        std::int32_t mMinVertIndex = 0;
        std::int32_t mMaxVertIndex = 0;
        std::int32_t mStartIndex = 0;
        std::int32_t mNumPrimitives = 0;
        Symbol mLightingGroup;
        BoundingBox mBoundingBox;
        Sphere mBoundingSphere;
        ClonedPtr<Octree_Triangles> mpOctree;
        bool mbHasOctree = false;
        Handle<Z4Texture> mhDiffuseMap;
        Handle<Z4Texture> mhDetailMap;
        Handle<Z4Texture> mhLightMap;
        Handle<Z4Texture> mhBumpMap;
        Handle<Z4Texture> mhEnvMap;
        Handle<Z4Texture> mhSpecularColorMap;
        Handle<Z4Texture> mhAmbientMap;
        Handle<Z4Texture> mhOutlineDiscontinuityMap;
        bool mbToonRendering = false;
        Handle<Z4Texture> mhToonLightQuantized;
        Color mToonMaterialColor{0.0f, 0.0f, 0.0f, 1.0f};
        Color mToonOutlineColor{1.0f, 0.0f, 0.0f, 1.0f};
        float mToonOutlineSize = 3.0f;
        std::int32_t mToonNumShades = 3;
        Vector2 mToonOffset;
        bool mToonEnvLighting = false;
        bool mToonNoNormalDeform = false;
        float mToonMaxZConstOutlineSize = 5.0f;
        float mToonMinZConstOutlineSize = 2.0f;
        bool mToonSphericalNormals = false;
        String mToonSphericalNormalBoneName;
        Vector3 mToonSphericalNormalCenter;
        bool mNeedSWSkinning = false;
        bool mNeedComputeOutline = false;
        bool mNeedRenderOutline = false;
        bool mbVertexAnimation = false;
        bool mbHasPixelShader_RemoveMe = false;
        DCArray<unsigned short> mTriStrips;
        std::int32_t mNumTotalIndices = 0;
        bool mbDoubleSided = false;
        bool mbBumpEffectsSpecular = true;
        float mfBumpHeight = 1.0f;
        bool mbBumpAsNormalMap = false;
        float mfEccentricity = 0.0f;
        float mReceiveShadowIntensity = -1.0f;
        bool mReceiveShadows = true;
        float mGlowIntensity = 0.0f;
        Color mSpecularColor{0.0f, 0.0f, 0.0f, 1.0f};
        Color mAmbientColor{0.0f, 0.0f, 0.0f, 1.0f};
        bool mbSelfIlluminated = false;
        std::int32_t mAlphaMode = eBlendAlphaTest;
        float mfReflectivity = 0.0f;
        float mSpecularOnAlpha = 0.0f;
        float mUVScreenSpaceScaling = 0.5f;
        std::int32_t mUVGenMode = 0;
        bool mUVScreenSpaceZoom = true;
    };

    D3DMesh() = default;
    D3DMesh(const D3DMesh&) = default;
    D3DMesh& operator=(const D3DMesh&) = default;
    D3DMesh(D3DMesh&&) noexcept = default;
    D3DMesh& operator=(D3DMesh&&) noexcept = default;
    virtual ~D3DMesh() = default;

    static void RegisterMetaClass(MetaClassDescription* description);
    // eMetaOpSerialize: the members, the index buffer, then the vertex streams the presence
    // bits name. Writing recomputes the presence bits, stores mVersion 1 and writes every stream
    // uncompressed. Reading rebuilds reference normals and tangents for compressed streams, the
    // rest samples, missing bounding spheres, the vertex layouts and each set's effects. A
    // truncated or damaged member walk or stream fails the stream with a console line and
    // answers eMetaOp_Fail.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // eMetaOpAddToCache (user data: the cache record): records the heap and device bytes on it
    // when the buffers hold device bytes.
    static MetaOpResult MetaOperation_AddToCache(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);
    // eMetaOpLock / eMetaOpUnlock: nothing to do.
    static MetaOpResult MetaOperation_LockNothing(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription* member, void* userData);

    // Heap bytes of the mesh, its sets, its vertex animations and its buffer records; device
    // bytes of its buffers' data.
    std::uint64_t GetHeapBytes() const;
    std::uint64_t GetDeviceBytes() const;

    // Vertices of the deformed position stream when present, else of the position stream; 0
    // without either.
    std::int32_t GetNumVerts() const;
    // The vertex's alpha; 1.0 without an alpha stream or for a vertex it does not hold.
    float GetVertexAlpha(std::int32_t vertex) const;
    // Sets mbVertexAlphaSupport and makes a new alpha stream of GetNumVerts vertices, all 1.0.
    // Nothing without a position stream.
    void CreateVertexAlphaBuffer();
    // The mean alpha; the stream is made first when missing. 0 without a position stream.
    float GetAverageVertexAlpha();
    // Every vertex nearer than radius to centre gets (1 - d / radius)^2 x amount added to its
    // alpha, clamped to 0 .. 1. Nothing without position and alpha streams.
    void PaintVertexAlpha(const Vector3& centre, float radius, float amount);

    // The alpha-stream helpers, for the mesh's own stream and the render object's: a stream of
    // count vertices, all 1.0 (false when it cannot be made); the sum of the values the stream
    // holds; the painting of PaintVertexAlpha over the vertices both streams hold.
    static bool MakeAlphaStream(Z4VertexBuffer& alpha, std::int32_t count);
    static float SumAlpha(Z4VertexBuffer& alpha);
    static void PaintAlpha(Z4VertexBuffer& positions, Z4VertexBuffer& alpha, const Vector3& centre, float radius,
                           float amount);

    // The stream's vertices that its data truly holds at its vertex size.
    static std::int32_t HeldVertices(const Z4VertexBuffer& buffer, std::int32_t minimumVertexSize);

    Sphere GetBoundingSphere() const;
    // mPositionRangeMin / Max: the box's extremes, at least -0.5 .. 0.5.
    void UpdatePositionRange();
    // Whether the set's triangles lie inside the index buffer and name vertices below
    // vertexCount; sets that fail are left out of generated normals, tangents and bounds.
    static bool IsSetInRange(const TriangleSet& set, const Z4IndexBuffer& indices, std::int32_t vertexCount);
    // Reference angles (theta, phi) per vertex (GetNumVerts) of the averaged face normals of
    // every set; a vertex on no triangle copies the previous one's, vertex 0 then (0, 0).
    void GenerateSmoothNormals(const Z4VertexBuffer& positions, const Z4IndexBuffer& indices,
                               std::vector<float>& out) const;
    // Reference angles per vertex of the texture-space tangents, made orthogonal to the normals.
    // Missing normals count as zero; without positions or coordinates the angles stay zero.
    void GenerateTangents(const Z4VertexBuffer* positions, const Z4VertexBuffer* normals,
                          const Z4VertexBuffer* coordinates, const Z4IndexBuffer& indices,
                          std::vector<float>& out) const;
    // An all-zero mesh box: boxes and spheres rebuilt from the vertices. Otherwise every set
    // whose sphere radius is 0 gets the sphere around its box. Each rebuilt set logs a warning.
    void ComputeBoundingSpheres();
    // First vertex animation of that name, or null.
    const VertexAnimation* FindVertexAnimation(const Symbol& name) const;
    // Once per mesh: every palette entry gets its joint in the skeleton (-1 when absent); in
    // rigid-bone mode every set's mBoneMatrixIndex becomes the joint of its palette entry. A
    // skeleton that cannot be had leaves the indices unresolved. A set whose palette or entry
    // is outside the palettes gets -1 (no bone), with one console line for the mesh.
    void ResolveBoneIndices(const Handle<Skeleton>& skeleton);
    void ResolveBoneIndices(const Skeleton* skeleton);
    // The palette a set names; null when its index is outside mBonePalettes.
    const DCArray<PaletteEntry>* GetBonePalette(const TriangleSet& set) const;

    // Copy on write into the rest sample blocks: min(mAnimatedVertexCount, available) packed
    // Vector3s from data (the rest zero). False when no memory can be had.
    bool SetAnimatedVertexRestPositions(const Vector3* data, std::int32_t available);
    bool SetAnimatedVertexRestNormals(const Vector3* data, std::int32_t available);
    Ptr<Z4VertexSampleDataBase>& GetAnimatedVertexRestPositions() { return mpAnimatedVertexRestPositions; }
    Ptr<Z4VertexSampleDataBase>& GetAnimatedVertexRestNormals() { return mpAnimatedVertexRestNormals; }

    // Deletes the index buffer and every stream.
    void ReleaseBuffers();

    // The eleven stored streams in file order, then the deformed positions; null where absent.
    static constexpr std::size_t kStreamCount = 12;
    std::array<const Z4VertexBuffer*, kStreamCount> GetStreams() const;

    Ptr<Z4VertexSampleDataBase> mpAnimatedVertexRestPositions;
    Ptr<Z4VertexSampleDataBase> mpAnimatedVertexRestNormals;
    String mName;
    std::int32_t mVersion = 0;
    Flags mFlags;
    // Copied by the render object when it prepares to draw; a change makes it prepare again.
    std::int32_t mRenderID = 0;
    std::int32_t mTriangleStripState = 1;
    std::int32_t mAnimatedVertexCount = 0;
    BoundingBox mBoundingBox;
    float mPositionRangeMin = 0.0f;
    float mPositionRangeMax = 0.0f;
    float mToonOutlineSize = 0.0f;
    float mToonMaxZConstOutlineSize = 0.0f;
    float mToonMinZConstOutlineSize = 0.0f;
    ClonedPtr<Z4IndexBuffer> mpIndexBuffer;
    ClonedPtr<Z4VertexBuffer> mpPositionBuffer;
    ClonedPtr<Z4VertexBuffer> mpNormalBuffer;
    ClonedPtr<Z4VertexBuffer> mpSmoothNormalBuffer;
    ClonedPtr<Z4VertexBuffer> mpBlendWeightBuffer;
    ClonedPtr<Z4VertexBuffer> mpBlendIndexBuffer;
    ClonedPtr<Z4VertexBuffer> mpUV0Buffer;
    ClonedPtr<Z4VertexBuffer> mpUV1Buffer;
    ClonedPtr<Z4VertexBuffer> mpUV2Buffer;
    ClonedPtr<Z4VertexBuffer> mpUV3Buffer;
    ClonedPtr<Z4VertexBuffer> mpTangentBuffer;
    ClonedPtr<Z4VertexBuffer> mpVertexAlphaBuffer;
    ClonedPtr<Z4VertexBuffer> mpDeformedPositionBuffer;
    DCArray<TriangleSet> mTriangleSets;
    DCArray<VertexAnimation> mVertexAnimations;
    DCArray<DCArray<PaletteEntry>> mBonePalettes;
    DCArray<SkinningEntry> mSkinningData;
    DCArray<BoneEntry> mBoneData;
    // U and V scale of texture instances, then the light-map pair.
    std::array<float, 4> mTexCoordFactors{1.0f, 1.0f, 1.0f, 1.0f};
    DCArray<String> mDiffuseTextureNames;
    DCArray<String> mDetailTextureNames;
    DCArray<String> mLightmapTextureNames;
    DCArray<String> mBumpmapTextureNames;
    DCArray<String> mEnvironmentTextureNames;
    bool mbDeformable = false;
    bool mbLightmaps = false;
    bool mbToonRendering = false;
    bool mbToonLighting = false;
    // One lights block for the whole object, all its texture instances in one lighting group.
    bool mbSimpleLights = false;
    bool mbLowQualityRender = false;
    bool mbVertexAlphaSupport = false;
    bool mbMeshHasVertexAlpha = false;
    bool mbMeshHasSmoothNormalsSupport = false;
    bool mbBoneIndicesResolved = false;
    DCArray<AnimatedVertexEntry> mToolAnimatedVertexEntries;
    Map<Symbol, AnimatedVertexGroupEntry> mToolAnimatedVertexGroupEntries;

private:
    std::array<ClonedPtr<Z4VertexBuffer>*, kStreamCount> GetStreamPointers();
    bool SetRestSamples(Ptr<Z4VertexSampleDataBase>& samples, const Vector3* data, std::int32_t available);
};
META_TYPE_NAME(D3DMesh, "class D3DMesh");
META_TYPE_NAME(D3DMesh::TriangleSet, "class D3DMesh::TriangleSet");
META_TYPE_NAME(D3DMesh::PaletteEntry, "struct D3DMesh::PaletteEntry");
META_TYPE_NAME(D3DMesh::BoneEntry, "struct D3DMesh::BoneEntry");
META_TYPE_NAME(D3DMesh::SkinningEntry, "struct D3DMesh::SkinningEntry");
META_TYPE_NAME(D3DMesh::VertexAnimation, "struct D3DMesh::VertexAnimation");
META_TYPE_NAME(D3DMesh::AnimatedVertexEntry, "struct D3DMesh::AnimatedVertexEntry");
META_TYPE_NAME(D3DMesh::AnimatedVertexGroupEntry, "struct D3DMesh::AnimatedVertexGroupEntry");
META_TYPE_NAME(D3DMesh::AnimatedVertexSubGroupEntry, "struct D3DMesh::AnimatedVertexSubGroupEntry");
