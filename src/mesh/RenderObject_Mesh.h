#pragma once

#include "animation/AnimatedValueTarget.h"
#include "animation/AnimationMixer.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Ptr.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/math/BoundingBox.h"
#include "core/math/Color.h"
#include "core/math/Sphere.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "mesh/D3DMesh.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "propertyset/PropertySet.h"
#include "render/ShaderParams.h"
#include "render/Z4Texture.h"
#include "renderframe/Z4Buffers.h"
#include "renderframe/Z4EffectInterfaces.h"
#include "renderframe/Z4EffectParameterBlocks.h"
#include "resources/Handle.h"
#include "scene/CameraFacingTypes.h"
#include "scene/RenderObjectInterface.h"
#include "scene/ZTestFunction.h"

#include <cstddef>
#include <cstdint>
#include <span>

class Agent;
class Camera;
class MoviePlayer;
class RenderPassLists;
class Scene;
class SkeletonInstance;
class Z4DrawRecord;

// The "renderable" module's record: shows a mesh resource on an agent. Object data of the
// agent's node under the empty Symbol; every setting is a key of the agent's runtime set, bound
// when the agent is given (SetAgent) and removed when the object goes. The per-mesh arrays
// always match the current mesh: one triangle-set instance per triangle set, one texture
// instance per diffuse and per light-map texture name, one vertex-animation instance per vertex
// animation; with no loadable mesh all are empty.
//
// It also takes the animated values of the agent's animations that drive its textures (codes 17
// to 27) and vertices (codes 'A' positions, 'B' normals): one mixer per animated parameter, kept
// in the instance records and deleted with them.
//
// Objects come from the pool "RenderObject_Mesh". Main thread only.
class RenderObject_Mesh : public RenderObjectInterface,
                          public ShaderParams,
                          public AnimatedValueTarget,
                          public ListNode<RenderObject_Mesh, 0> {
public:
    // Target codes of animated values (the top byte of their flags).
    static constexpr int kCodeMoveU = 17;
    static constexpr int kCodeTexture = 22;
    static constexpr int kCodeVisibility = 23;
    static constexpr int kCodeLastTexture = 27;
    static constexpr int kCodeVertexPositions = 'A';
    static constexpr int kCodeVertexNormals = 'B';
    // Palette of bone matrices shared by every mesh drawn in a frame.
    static constexpr int kBonePaletteSize = 256;

    static constexpr const char* kModuleFile = "module_renderable.prop";
    static constexpr const char* kDefaultLightingGroup = "default";

    // A texture the mesh names, as this object draws it: overridable, hideable, animatable.
    class TextureInstance {
    public:
        // The animatable parameters, one mixer slot each.
        enum MixerSlot : int {
            eMixerMoveU,
            eMixerMoveV,
            eMixerScaleU,
            eMixerScaleV,
            eMixerExtra1U,
            eMixerExtra1V,
            eMixerExtra2U,
            eMixerExtra2V,
            eMixerRotate,
            eMixerTexture,
            eMixerVisibility,
            eMixerCount,
        };

        static void RegisterMetaClass(MetaClassDescription* description);

        String mName;
        Symbol mNameSymbol;
        Symbol mLightGroup{kDefaultLightingGroup};
        bool mbHidden = false;
        // Hidden by an empty entry of the override keys, the only hiding their reset undoes:
        // what a script, an animation or a restored save hid stays hidden. Not stored.
        bool mbHiddenByOverride = false;
        // Replaced by a script: the override keys leave it alone.
        bool mbOverridden = false;
        Vector3 mRenderScale{1.0f, 1.0f, 1.0f};
        float mMoveU = 0.0f;
        float mMoveV = 0.0f;
        float mScaleU = 1.0f;
        float mScaleV = 1.0f;
        Vector2 mUVExtra1{0.0f, 0.0f};
        Vector2 mUVExtra2{0.0f, 0.0f};
        float mRotate = 0.0f; // degrees
        Ptr<AnimationMixerBase> mpMixers[eMixerCount];
        Handle<Z4Texture> mhTexture;
        MoviePlayer* mpMoviePlayer = nullptr; // set and cleared by the movie player
    };

    // The material and lights of one triangle set, refreshed from the set when materials are
    // dirty.
    class TriangleSetInstance : public Z4EffectMaterialInterface {
    public:
        static void RegisterMetaClass(MetaClassDescription* description);

        Z4EffectLightsInterface mLights;
        std::int32_t mAlphaMode = 0;
        Z4IndexBuffer mIndexBuffer; // not filled here
    };

    // The mixers that animate one vertex animation of the mesh.
    class VertexAnimationInstance {
    public:
        static void RegisterMetaClass(MetaClassDescription* description);

        Ptr<AnimationMixerBase> mpPositionMixer;
        Ptr<AnimationMixerBase> mpNormalMixer;
    };

    // Joins the scene's render list (null: none). No mesh, every field at its default.
    explicit RenderObject_Mesh(Scene* scene);
    RenderObject_Mesh(const RenderObject_Mesh&) = delete;
    RenderObject_Mesh& operator=(const RenderObject_Mesh&) = delete;
    // Drops the mesh and its arrays, removes this object's key callbacks, leaves the render list.
    ~RenderObject_Mesh() override;

    // From the pool "RenderObject_Mesh"; null when it gives nothing.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    static void RegisterMetaClass(MetaClassDescription* description);
    // The module file's keys with their defaults, in the file's order.
    static void AddModuleKeys(PropertySet& file);

    // A key of the module file and how it reaches drawing: the values handed to drawing it
    // feeds (names of the start-up's draw value table: effect values, draw-record fields, device
    // values), what of this object reads it before the device, or why nothing does.
    struct KeyHandOver {
        const char* mpKey;
        const char* mpFeeds[3]; // null past the last
        const char* mpReadBefore;
        const char* mpNotRead;
    };
    // Every key of the module file, in the file's order.
    static std::span<const KeyHandOver> GetKeyHandOvers();
    // Writes "module_renderable.prop" with its defaults under the game data folder
    // ("Properties\\Modules\\"), read-only afterwards. False, with one console line, when it cannot
    // be written (no game data folder, a read-only folder); attaching never depends on it.
    static bool WriteModuleProperties();
    // The module's attach step: a mesh object for the agent's scene on its node when the agent's
    // runtime set inherits the module file and the node has none yet; its keys are bound and
    // applied at once. Nothing when the pool gives no block.
    static void AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile);

    // Stores the agent, binds the module's keys on its runtime set and calls them once with
    // their current values. A previous agent's bindings are removed first.
    void SetAgent(const Ptr<Agent>& agent);

    // Rebuilds the per-mesh state for the mesh; the mesh already shown changes nothing (its
    // instances and their mixers stay).
    void SetMesh(const Handle<D3DMesh>& mesh);
    // First texture instance of that name Symbol, or null.
    TextureInstance* FindTextureInstance(const Symbol& name);
    const Sphere& GetBoundingSphere() const { return mBoundingSphere; }
    // Each texture instance's name Symbol mapped to its lighting group (inserted when absent).
    void CollectLightGroups(Map<Symbol, Symbol>& groups) const;

    // Whether the object was prepared for its current mesh; a reloaded mesh (a new render id)
    // clears it.
    bool IsPreparedToDraw();
    // Once per mesh: loads the textures of every triangle set (one console line per texture
    // that fails), makes the animated-vertex buffers, then calls this object's key callbacks
    // again so that overrides and lighting groups apply.
    void PrepareToDraw();

    // RenderObjectInterface.
    void Prepare() override { PrepareToDraw(); }
    // Render.
    void Collect(const RenderContext& context) override;

    // Drawing -----------------------------------------------------------------------------------
    // Prepares, poses, applies vertex animation and hands one record per triangle set and
    // requested pass to the context's pass lists (records and blocks from the frame heap).
    // Nothing while mbDraw is off, without a render device or a loadable mesh.
    void Render(const RenderContext& context);
    // The records of one triangle set; false when the set was culled or hidden. With
    // walkOctree, a set with an octree on a static mesh draws the ranges of the tree's nodes
    // that the camera sees (none: culled; all: the set whole), the walk's figures going to the
    // device's draw statistics; otherwise, and for sets that blend, the set is drawn whole.
    bool SubmitTriangleSet(std::uint32_t passMask, const Z4DrawRecord& base, Camera* camera, SkeletonInstance* skeleton,
                           int setIndex, RenderPassLists& lists, bool shadowVisible, bool walkOctree = false);
    // Every set's material from the set and this object's fog and shadow settings.
    void RefreshMaterials();
    // Whether the object draws in the 3-D alpha way (depth sweep before the alpha pass); whether
    // a set blends is looked at once per object.
    bool Is3DAlpha();
    // The dim-selection overlay around the projected "Extents Min" / "Extents Max" box of a
    // selectable agent; whether it was drawn.
    bool DrawSelectionDim() override;

    // Animated textures and vertices ------------------------------------------------------------
    // A value for the texture instance of its name, filed in the mixer of its code; false
    // (nothing kept) for an empty name, a mesh that cannot be loaded (one console line), no such
    // instance, an unknown code or a value type the parameter cannot take.
    bool AddAnimatedTextureValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value);
    // A value for the vertex animation of its name: code 'A' positions, 'B' normals.
    bool AddAnimatedVertexValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value);
    // Applies every texture instance's mixed values to its fields.
    void ApplyAnimatedTextureValues();
    // Blends the vertex animations over the mesh's rest samples into the animated-vertex
    // buffers; a vertex animation whose range lies outside the rest samples is left out.
    void ApplyVertexAnimation();

    // AnimatedValueTarget.
    bool AddAnimatedValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value,
                          Route route) override;
    void RemoveAnimatedValues(PlaybackController* controller) override;
    void UpdateAnimatedValues() override { ApplyAnimatedTextureValues(); }

    // The object on the agent's node, or null.
    static RenderObject_Mesh* FindOnAgent(Agent* agent);

    // Per-vertex alpha of this object (scripts paint and average it) ------------------------------
    // A new buffer of one float per mesh vertex, every value 1.0; nothing without a loadable mesh.
    void CreateAlphaBuffer();
    // The mean of the buffer's values, else the mesh's own average vertex alpha.
    float GetAverageAlpha();
    // Every vertex nearer than radius to centre gains (1 - d / radius)^2 x strength, clamped to
    // 0 .. 1, in the buffer, else in the mesh's own alpha stream.
    void AdjustAlpha(const Vector3& centre, float radius, float strength);

    void Invalidate() { mbMaterialDirty = true; }
    void ParametersChanged() override { Invalidate(); }
    // While it draws and "Cast Shadow" is on: the mesh's bounding sphere placed by the agent's
    // node and scaled by the object's largest scale.
    bool GetShadowCasterSphere(Sphere* sphere) override;
    // Whether the renderer may cull the object whole: culling on and a static mesh that loads.
    bool IsCullable() const;
    const BoundingBox* GetLocalBounds() const { return &mBoundingBox; }
    float GetObjectScale() const { return mObjectScale; }
    const Vector3& GetAxisScale() const { return mAxisScale; }

    // ShaderParams: the object as one whole, for lights chosen for all of it.
    Color GetAmbientColor() const override { return mAmbientColor; }
    bool IsSelfIlluminated() const override { return mbSelfIlluminated; }
    bool HasLightMap() const override { return mbHasLightMap; }
    bool IsInstanceParams() const override { return true; }
    Vector3 GetBoundsCenter() const override { return mBoundingSphere.mCenter; }
    float GetBoundsRadius() const override { return mBoundingSphere.mRadius; }
    const Symbol* GetLightingGroup() const override { return &mLightingGroup; }

    // Key setters (the bound callbacks).
    void SetCameraFacing(bool value) { mbCameraFacing = value; }
    void SetCameraFacingType(CameraFacingTypes value) { mCamFacingType = value; }
    void SetGlobalScale(float value) { mObjectScale = value; }
    void SetAxisScale(const Vector3& value) { mAxisScale = value; }
    void SetLayer(int layer) { SetRenderLayer(layer); }
    void SetDepthTest(bool value) { mbZTest = value; }
    void SetDepthWrite(bool value) { mbZWrite = value; }
    void SetDepthWriteAlpha(bool value) { mbZWriteAlpha = value; }
    void Set3DAlpha(bool value) { mbZ3DAlpha = value; }
    void SetTextureOverrides(Map<String, String>& overrides);
    void SetLightMapOverrides(Map<String, String>& overrides);
    void SetLightingGroups(Map<Symbol, Symbol>& groups);
    void SetConstantAlpha(float alpha);
    void SetColorWrite(bool value) { mbColorWrite = value; }
    void SetForceAsAlpha(bool value);
    void SetDepthTestFunction(ZTestFunction value) { mZFunc = value; }
    void SetShareSkeletonWithAgent(const String& name);
    void SetCull(bool value) { mbCulling = value; }
    void SetCastShadow(bool value) { mbCastShadows = value; }
    void SetReceiveShadows(bool value) { mbReceiveShadowsNew = value; }
    void SetReceiveShadowIntensity(float value);
    void SetCast2DShadow(bool value) { mbCast2DShadows = value; }
    void SetFogOverride(bool value);
    void SetFogEnabled(bool value);
    void SetFogColor(const Color& value);
    void SetFogNearPlane(float value);
    void SetFogFarPlane(float value);
    void SetFXCartoon(bool value) { mbFXCartoon = value; }

    DCArray<TriangleSetInstance> mTriangleSetInstances;
    Sphere mBoundingSphere;
    BoundingBox mBoundingBox;
    Symbol mLightingGroup{kDefaultLightingGroup};
    bool mbSelfIlluminated = false;
    bool mbHasLightMap = false;
    Color mAmbientColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool mbDraw = true;
    bool mbCameraFacing = false;
    CameraFacingTypes mCamFacingType;
    bool mbZTest = true;
    bool mbZWrite = true;
    bool mbZWriteAlpha = false;
    bool mbZ3DAlpha = false;
    ZTestFunction mZFunc;
    bool mbColorWrite = true;
    bool mbShowNormals = false;
    bool mbShowTangents = false;
    bool mbShowBounds = false;
    bool mbCulling = true;
    bool mbForceAsAlpha = false;
    bool mbHasGlow = false;
    bool mbHasAlpha = false;
    float mObjectScale = 1.0f;
    Vector3 mAxisScale{1.0f, 1.0f, 1.0f};
    Handle<D3DMesh> mhD3DMesh;
    D3DMesh* mpMesh = nullptr; // refreshed by PrepareToDraw
    String mSharedSkeletonAgentName;
    bool mbShareSkeleton = false;
    bool mbCastShadows = false;
    bool mbReceiveShadowsNew = true;
    float mRecShadowsIntensity = 1.0f;
    bool mbFogOverride = false;
    bool mbFogEnabled = false;
    Color mFogColor{1.0f, 1.0f, 1.0f, 1.0f};
    float mFogNearPlane = 10.0f;
    float mFogFarPlane = 100.0f;
    bool mbCast2DShadows = false;
    bool mbFXCartoon = false;
    std::int32_t mRenderMeshID = -1;
    DCArray<TextureInstance> mTextureInstances;
    DCArray<TextureInstance> mLightMapTextureInstances;
    DCArray<VertexAnimationInstance> mVertexAnimationInstances;
    // The blends of ApplyVertexAnimation, kept to be reused.
    Ptr<Z4VertexSampleDataBase> mPositionAccumulator;
    Ptr<Z4VertexSampleDataBase> mNormalAccumulator;
    Z4VertexBuffer* mpAlphaBuffer = nullptr;       // owned
    Z4VertexBuffer* mpAnimatedPositions = nullptr; // owned
    Z4VertexBuffer* mpAnimatedNormals = nullptr;   // owned
    float mAlphaStreamValue = -1.0f;
    bool mbConstantAlpha = false;
    bool mbPreparedToDraw = false;
    bool mbAnimatedPositionsValid = false;
    bool mbAnimatedNormalsValid = false;
    bool mbMaterialDirty = true;
    bool mbAlphaBlendChecked = false;
    bool mbHasAlphaBlendSets = false;

private:
    // The steps of SubmitTriangleSet, in their order: which passes the set takes (false when it
    // is culled), its texture instance (false when hidden) and the octree's ranges in view (false
    // when none is); then the record's skinning, material and lights, textures, state and
    // geometry; then one copy per pass.
    struct SetDraw;
    bool ChooseSetPasses(SetDraw& draw, Camera* camera, bool shadowVisible);
    bool ChooseSetTexture(SetDraw& draw);
    bool ChooseSetRanges(SetDraw& draw, Camera* camera);
    void AttachSetSkinning(const SetDraw& draw, Z4DrawRecord& record, Camera* camera, SkeletonInstance* skeleton);
    void AttachSetMaterial(SetDraw& draw, Z4DrawRecord& record, Camera* camera);
    void AttachSetTextures(const SetDraw& draw, Z4DrawRecord& record);
    void FillSetState(SetDraw& draw, Z4DrawRecord& record, Camera* camera);
    void FillSetGeometry(SetDraw& draw, Z4DrawRecord& record);
    void SubmitSetPasses(const SetDraw& draw, const Z4DrawRecord& record, RenderPassLists& lists);
    // The world position of the agent's skeleton joint the set names for spherical normals.
    Vector3 ToonSphericalNormalCentre(const D3DMesh::TriangleSet& set);

    void DeleteMixers();
    // The loaded mesh, or null for an empty handle or one whose resource cannot be had.
    D3DMesh* GetLoadableMesh() const;
    void DeleteOwnedBuffers(bool alpha, bool animated);
    void ReleaseAgentBindings();
};
META_TYPE_NAME(RenderObject_Mesh, "class RenderObject_Mesh");

// Whether a resource can be had: in memory, or known to the cache or the files, and not failed.
inline bool MeshResourceLoadable(const HandleBase& handle) {
    return !handle.HasLoadFailed() && handle.IsAvailable();
}

// The texture of that name (the empty handle for an empty name); nothing is loaded.
inline Handle<Z4Texture> MeshNamedTexture(const String& name) {
    Handle<Z4Texture> texture;
    if (!name.empty())
        texture.SetObject(name);
    return texture;
}
META_TYPE_NAME(RenderObject_Mesh::TextureInstance, "class RenderObject_Mesh::TextureInstance");
META_TYPE_NAME(RenderObject_Mesh::TriangleSetInstance, "class RenderObject_Mesh::TriangleSetInstance");
META_TYPE_NAME(RenderObject_Mesh::VertexAnimationInstance, "class RenderObject_Mesh::VertexAnimationInstance");
