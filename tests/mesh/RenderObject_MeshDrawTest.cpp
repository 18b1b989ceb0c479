// The mesh object's drawing (records per pass, states, geometry), its animated textures and
// vertices, and its per-vertex alpha buffer.
#include "RenderObjectMeshFixture.h"
#include "animation/AnimationHooks.h"
#include "animation/SingleValue.h"
#include "animation/Z4VertexBufferSample.h"
#include "mesh/MeshHooks.h"
#include "platform/HeadlessRenderBackend.h"
#include "render/LinearHeap.h"
#include "render/RenderDevice.h"
#include "render/RenderPassLists.h"
#include "renderframe/AfterEffect.h"
#include "renderframe/ShadowMaps.h"
#include "renderframe/Z4AfterEffect.h"
#include "renderframe/Z4DrawRecord.h"
#include "renderframe/Z4EffectParameterBlocks.h"
#include "scene/Camera.h"
#include "testsupport/MeshBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using PositionSample = Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>;
using TS = D3DMesh::TriangleSet;

constexpr std::uint32_t Bit(int pass) {
    return 1u << pass;
}

// Mesh objects drawn into pass lists of the test on a headless device.
class RenderObject_MeshDrawTest : public RenderObject_MeshTest {
protected:
    RenderObject_MeshDrawTest() {
        RenderBackend::Set(&mBackend);
        EXPECT_TRUE(RenderDevice::Create(1));
        RegisterMixerCreators();
    }
    ~RenderObject_MeshDrawTest() override {
        // The mesh objects' mixers hold the values and controllers: they go first.
        DeleteAllAgents();
        mLists.Reset();
        LinearHeap::GetRenderHeap().Reset();
        mValues.clear();
        mControllers.clear();
        PlaybackController::DeleteUnreferenced();
        RenderDevice::Shutdown();
        RenderBackend::Set(nullptr);
    }

    // An object showing a fresh mesh of the sets, culling off (no camera in these scenes).
    RenderObject_Mesh* Show(const char* name, std::vector<MeshSetSpec> sets,
                            std::initializer_list<const char*> diffuse = {}) {
        mMesh = CacheMesh(name, diffuse, {}, std::move(sets));
        RenderObject_Mesh* object = MakeObject(name, mBoxClass);
        if (object == nullptr)
            return nullptr;
        SetKey(object, "D3D Mesh", mMesh);
        SetKey(object, "Render Cull", false);
        return object;
    }
    D3DMesh& Mesh() { return *mMesh.GetObject(); }

    void Render(RenderObject_Mesh* object, std::uint32_t mask, Agent* camera = nullptr, std::int32_t cullingMode = 0) {
        mLists.Reset();
        RenderContext context;
        context.mpPassLists = &mLists;
        context.mPassMask = mask;
        context.mpCamera = camera;
        context.mCullingMode = cullingMode;
        object->Render(context);
    }

    // A floor of 8 x 8 unit quads (x and z from -4 to 4; quad q's triangles are 4q, 4q+1, 4q+2
    // and 4q, 4q+2, 4q+3, row by row along z, columns along x) with an octree over its one set,
    // shown by an object that culls.
    RenderObject_Mesh* ShowFloor(const char* name) {
        if (!mCache.ExistObject(String("tiles.d3dtx")))
            CacheTexture("tiles.d3dtx");
        auto* mesh = static_cast<D3DMesh*>(GetMetaClassDescription<D3DMesh>()->New());
        *mesh = MeshBuilder::TexturedGrid(name, "tiles.d3dtx", 4.0f, 8);
        mesh->mTriangleSets[0].mAlphaMode = TS::eBlendNormal;
        EXPECT_TRUE(MeshBuilder::BuildOctree(*mesh, 0));
        mMesh = mCache.AddCachedObject<D3DMesh>(String(name), mesh);
        RenderObject_Mesh* object = MakeObject(name, mBoxClass);
        if (object != nullptr)
            SetKey(object, "D3D Mesh", mMesh);
        return object;
    }

    // A camera agent of the room that sees the half-space x <= edge (its planes all alike).
    Agent* Eye(float edge) {
        if (mpEye == nullptr) {
            mpEye = CreateAndSetUp(mRoom, "Eye", mPlainClass).Get();
            mpEye->GetNode()->AddObjData(new Camera(), Symbol());
        }
        auto* camera = mpEye->GetNode()->GetObjData<Camera>(Symbol(), false);
        for (CameraPlane& plane : camera->mLocalPlanes)
            plane = CameraPlane{Vector3(-1.0f, 0.0f, 0.0f), edge};
        camera->mbViewDirty = true;
        return mpEye;
    }

    // The triangles a record draws from its index buffer (lists only), each as its three indices.
    static std::set<std::vector<std::uint32_t>> DrawnTriangles(const Z4DrawRecord& record) {
        std::set<std::vector<std::uint32_t>> triangles;
        for (int r = 0; r < record.mRangeCount; ++r) {
            const Z4DrawRecord::DrawRange& range = record.mpRanges[r];
            for (std::uint32_t t = 0; t < range.mPrimitiveCount; ++t) {
                const auto at = static_cast<std::int32_t>(range.mStartIndex + 3 * t);
                triangles.insert({record.mpIndexBuffer->GetIndex(at), record.mpIndexBuffer->GetIndex(at + 1),
                                  record.mpIndexBuffer->GetIndex(at + 2)});
            }
        }
        return triangles;
    }
    // The floor's triangles in the columns [first, last].
    static std::set<std::vector<std::uint32_t>> FloorColumns(std::uint32_t first, std::uint32_t last) {
        std::set<std::vector<std::uint32_t>> triangles;
        for (std::uint32_t row = 0; row < 8; ++row) {
            for (std::uint32_t column = first; column <= last; ++column) {
                const std::uint32_t v = 4 * (8 * row + column);
                triangles.insert({v, v + 1, v + 2});
                triangles.insert({v, v + 2, v + 3});
            }
        }
        return triangles;
    }

    // Items per pass, passes without items left out: "pass:count".
    std::vector<std::string> Counts() const {
        std::vector<std::string> out;
        for (int pass = 0; pass < RenderPassLists::kPassCount; ++pass) {
            if (mLists.GetItemCount(pass) > 0)
                out.push_back(std::to_string(pass) + ":" + std::to_string(mLists.GetItemCount(pass)));
        }
        return out;
    }

    const Z4DrawRecord* Record(int pass, int index = 0) {
        mLists.Finalise(Bit(pass), LinearHeap::GetRenderHeap());
        if (index >= mLists.GetDrawCount(pass))
            return nullptr;
        return static_cast<const Z4DrawRecord*>(mLists.GetDrawArray(pass)[index]);
    }

    Ptr<PlaybackController> Controller(float weight, int priority = 0) {
        Ptr<PlaybackController> controller(new PlaybackController());
        controller->SetActiveWeight(weight);
        controller->SetPriority(priority);
        mControllers.push_back(controller);
        return controller;
    }

    template <class T> SingleValue<T>* Value(const char* name, int code, const T& value) {
        auto* single = new SingleValue<T>();
        single->mName = Symbol(name);
        single->mFlags = static_cast<std::uint32_t>(code) << AnimationValueInterfaceBase::kTargetKindShift;
        single->mValue = value;
        mValues.emplace_back(single);
        return single;
    }

    HeadlessRenderBackend mBackend;
    RenderPassLists mLists;
    Handle<D3DMesh> mMesh;
    std::vector<Ptr<PlaybackController>> mControllers;
    std::vector<std::unique_ptr<AnimationValueInterfaceBase>> mValues;
    Agent* mpEye = nullptr;
};

Ptr<Z4VertexSampleDataBase> Samples(const std::vector<Vector3>& vectors) {
    Ptr<Z4VertexSampleDataBase> block(Z4VertexSampleDataBase::Create(Z4VertexSampleDataBase::GetHeapAllocator()));
    block->Resize(static_cast<std::int32_t>(vectors.size()));
    for (std::size_t i = 0; i < vectors.size(); ++i)
        block->SetVector(static_cast<std::int32_t>(i), vectors[i]);
    return block;
}

std::vector<Vector3> BufferVectors(const Z4VertexBuffer& buffer) {
    std::vector<Vector3> out;
    for (std::int32_t i = 0; i < buffer.mNumVerts; ++i) {
        float v[3];
        std::memcpy(v, buffer.mData.data() + static_cast<std::size_t>(i) * 12, sizeof(v));
        out.emplace_back(v[0], v[1], v[2]);
    }
    return out;
}

} // namespace

// Records ------------------------------------------------------------------------------------------

TEST_F(RenderObject_MeshDrawTest, EachSetGivesOneRecordPerRequestedPassByItsAlphaAndWriteRules) {
    const struct {
        const char* mWhat;
        MeshSetSpec mSet;
        bool mbColorWrite;
        float mConstantAlpha;
        std::uint32_t mMask;
        std::vector<std::string> mCounts;
    } cases[] = {
        {"opaque with depth writes", {TS::eBlendNormal}, true, -1.0f, Bit(0) | Bit(1), {"0:1", "1:1"}},
        {"opaque without colour writes", {TS::eBlendNormal}, false, -1.0f, Bit(0) | Bit(1), {"0:1"}},
        // Alpha testing draws in the main pass only while colours are written: its depth comes from there.
        {"alpha tested", {TS::eBlendAlphaTest}, true, -1.0f, Bit(0) | Bit(1), {"1:1"}},
        {"blended", {TS::eBlendAlpha}, true, -1.0f, Bit(0) | Bit(1) | Bit(5), {"5:1"}},
        {"constant alpha makes an opaque set alpha", {TS::eBlendNormal}, true, 0.5f, Bit(0) | Bit(1) | Bit(5), {"5:1"}},
        {"glow only where the set glows",
         {TS::eBlendNormal, 0.5f},
         true,
         -1.0f,
         Bit(1) | Bit(2) | Bit(8),
         {"1:1", "2:1", "8:1"}},
        {"no glow", {TS::eBlendNormal, 0.0f}, true, -1.0f, Bit(1) | Bit(2) | Bit(8), {"1:1"}},
        {"blended glow", {TS::eBlendAlpha, 0.5f}, true, -1.0f, Bit(5) | Bit(6), {"5:1", "6:1"}},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        const std::string name = "set" + std::to_string(index++) + ".d3dmesh";
        RenderObject_Mesh* object = Show(name.c_str(), {c.mSet});
        ASSERT_NE(object, nullptr);
        SetKey(object, "Render Color Write", c.mbColorWrite);
        SetKey(object, "Render Constant Alpha", c.mConstantAlpha);
        Render(object, c.mMask);
        EXPECT_EQ(Counts(), c.mCounts);
    }
}

TEST_F(RenderObject_MeshDrawTest, ConstantAlphaBlendsAnOpaqueSetWithTheAlphaDepthFunction) {
    RenderObject_Mesh* object = Show("glass.d3dmesh", {{TS::eBlendNormal}});
    ASSERT_NE(object, nullptr);
    SetKey(object, "Render Constant Alpha", 0.5f);
    Render(object, Bit(5));
    const Z4DrawRecord* record = Record(5);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mRenderState.GetValue(eRenderStateDepthFunction), 4u);
    EXPECT_EQ(record->mRenderState.GetValue(eRenderStateDepthWrite), 0u);
    Z4RenderStateBlock blended;
    blended.SetBlendMode(RenderDevice::kBlendAlpha, false);
    EXPECT_EQ(record->mRenderState.GetValue(eRenderStateBlend), blended.GetValue(eRenderStateBlend));
    EXPECT_EQ(record->mRenderState.GetValue(eRenderStateSourceBlend), blended.GetValue(eRenderStateSourceBlend));
    EXPECT_EQ(record->mRenderState.GetValue(eRenderStateBlend), 1u);
    EXPECT_EQ(record->mRenderState.GetValue(eRenderStateColorWriteMask), 7u);
}

TEST_F(RenderObject_MeshDrawTest, CullModeFollowsTwoSidednessToonAndMirroringByTheTextureInstance) {
    const struct {
        const char* mWhat;
        bool mbDoubleSided;
        bool mbToon;
        bool mbTextured;
        Vector3 mAxisScale;
        std::uint32_t mCull;
    } cases[] = {
        {"double-sided", true, false, false, {1, 1, 1}, 1},
        {"double-sided toon", true, true, false, {1, 1, 1}, 2},
        {"mirrored with a texture instance", false, false, true, {-1, 1, 1}, 3},
        {"mirrored twice", false, false, true, {-1, -1, 1}, 2},
        {"mirrored without a texture instance", false, false, false, {-1, 1, 1}, 2},
        {"plain", false, false, true, {1, 1, 1}, 2},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        const std::string name = "cull" + std::to_string(index++) + ".d3dmesh";
        RenderObject_Mesh* object = Show(name.c_str(), {{TS::eBlendNormal}}, {"skin.d3dtx"});
        ASSERT_NE(object, nullptr);
        Mesh().mTriangleSets[0].mbDoubleSided = c.mbDoubleSided;
        Mesh().mTriangleSets[0].mbToonRendering = c.mbToon;
        Mesh().mTriangleSets[0].mDiffuseTextureIndex = c.mbTextured ? 0 : -1;
        SetKey(object, "Render Axis Scale", c.mAxisScale);
        Render(object, Bit(1));
        const Z4DrawRecord* record = Record(1);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->mRenderState.GetValue(eRenderStateCullMode), c.mCull);
    }
}

TEST_F(RenderObject_MeshDrawTest, HiddenTexturesOctreesAndTheDrawSwitchDecideWhichSetsAreDrawn) {
    RenderObject_Mesh* object =
        Show("parts.d3dmesh", {{TS::eBlendNormal}, {TS::eBlendNormal}, {TS::eBlendNormal}}, {"a.d3dtx", "b.d3dtx"});
    ASSERT_NE(object, nullptr);
    Mesh().mTriangleSets[0].mDiffuseTextureIndex = 0;
    Mesh().mTriangleSets[1].mDiffuseTextureIndex = 1;
    Mesh().mTriangleSets[2].mDiffuseTextureIndex = 0;
    object->PrepareToDraw();
    object->mTextureInstances[0].mbHidden = true;
    Render(object, Bit(1));
    EXPECT_EQ(Counts(), (std::vector<std::string>{"1:1"}));
    EXPECT_EQ(object->SubmitTriangleSet(Bit(1), Z4DrawRecord(), nullptr, nullptr, 0, mLists, false), false);

    // A set with an octree is drawn too: whole, where nothing culls it (no camera, culling off).
    object->mTextureInstances[0].mbHidden = false;
    Mesh().mTriangleSets[1].mpOctree.emplace();
    Render(object, Bit(1));
    EXPECT_EQ(Counts(), (std::vector<std::string>{"1:3"}));
    Mesh().mbDeformable = true;
    Render(object, Bit(1));
    EXPECT_EQ(Counts(), (std::vector<std::string>{"1:3"}));

    // Not drawn: nothing submitted, nothing prepared.
    object->mbDraw = false;
    object->mbPreparedToDraw = false;
    Render(object, Bit(1));
    EXPECT_TRUE(Counts().empty());
    EXPECT_FALSE(object->mbPreparedToDraw);
}

// The floor's octree against an eye that sees x <= edge. Wholly in view the set is drawn whole:
// one run of the mesh's own indices. In part in view it is drawn by the runs of the octree's
// nodes there (leaves two units wide), which hold every triangle of the left half and none of
// the two columns at the right. Each walk's figures add up in the device's draw statistics.
TEST_F(RenderObject_MeshDrawTest, AStaticSetDrawsTheRunsOfTheOctreeNodesItsCameraSees) {
    RenderObject_Mesh* object = ShowFloor("floor.d3dmesh");
    ASSERT_NE(object, nullptr);

    RenderDevice::ResetDrawStatistics();
    Render(object, Bit(0) | Bit(1), Eye(100.0f));
    EXPECT_EQ(Counts(), (std::vector<std::string>{"0:1", "1:1"}));
    const Z4DrawRecord* whole = Record(1);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->mpIndexBuffer, Mesh().mpIndexBuffer.get());
    ASSERT_EQ(whole->mRangeCount, 1);
    EXPECT_EQ(whole->mpRanges[0].mStartIndex, 0u);
    EXPECT_EQ(whole->mpRanges[0].mPrimitiveCount, 128u);
    RenderDevice::OctreeStatistics wholeFigures;
    wholeFigures.mNodesDrawn = 1;
    wholeFigures.mTrianglesDrawn = 128;
    wholeFigures.mRuns = 1;
    EXPECT_EQ(RenderDevice::GetDrawStatistics().mOctrees, wholeFigures);

    // The eye sees x <= -1: the four octants below x = 0 are in part in view, and so are all
    // eight leaves of each (x from -4 to -2 wholly, -2 to 0 in part); the four above are culled.
    RenderDevice::ResetDrawStatistics();
    Render(object, Bit(0) | Bit(1), Eye(-1.0f));
    EXPECT_EQ(Counts(), (std::vector<std::string>{"0:1", "1:1"}));
    for (int pass : {0, 1}) {
        SCOPED_TRACE(pass);
        const Z4DrawRecord* half = Record(pass);
        ASSERT_NE(half, nullptr);
        ASSERT_NE(half->mpIndexBuffer, nullptr);
        EXPECT_NE(half->mpIndexBuffer, Mesh().mpIndexBuffer.get());
        const std::set<std::vector<std::uint32_t>> drawn = DrawnTriangles(*half);
        const std::set<std::vector<std::uint32_t>> left = FloorColumns(0, 3);
        EXPECT_TRUE(std::includes(drawn.begin(), drawn.end(), left.begin(), left.end()));
        for (const std::vector<std::uint32_t>& far : FloorColumns(6, 7))
            EXPECT_EQ(drawn.count(far), 0u);
    }
    const RenderDevice::OctreeStatistics& figures = RenderDevice::GetDrawStatistics().mOctrees;
    // Each culled octant counts itself and its eight leaves.
    EXPECT_EQ(figures.mNodesCulled, 4u * 9u);
    EXPECT_GE(figures.mTrianglesCulled, 64u);
    // The floor is flat: its octants come in twins of one box (above and below its height) that
    // hold the same triangles, and one of each is drawn: two of the four octants in part in
    // view, four of the eight leaves of each.
    EXPECT_EQ(figures.mNodesDrawn, 2u * 4u);
    EXPECT_GE(figures.mTrianglesDrawn, 64u);
    // Leaves stored one after another are drawn as one run: the kept four of an octant's
    // eight are its octants 0, 1, 4 and 5.
    EXPECT_EQ(figures.mRuns, 4u);
    EXPECT_EQ(Record(1)->mRangeCount, 4);
}

TEST_F(RenderObject_MeshDrawTest, OnlyAnOpaqueSetOfAStaticMeshThatCullsDrawsThroughItsOctree) {
    RenderObject_Mesh* object = ShowFloor("floor.d3dmesh");
    ASSERT_NE(object, nullptr);
    SetKey(object, "Cast Shadow", true);
    struct Case {
        const char* mName;
        std::function<void()> mChange;
        int mPass;
        bool mbThroughOctree;
        std::int32_t mCullingMode = 0;
    };
    const Case cases[] = {
        {"as it is", [] {}, 1, true},
        {"deformable", [&] { Mesh().mbDeformable = true; }, 1, false},
        {"culling off", [&] { SetKey(object, "Render Cull", false); }, 1, false},
        {"facing the camera", [&] { SetKey(object, "Camera Facing", true); }, 1, false},
        {"half transparent", [&] { SetKey(object, "Render Constant Alpha", 0.5f); }, 5, false},
        {"casting shadows for a shadow camera", [] {}, 10, false, kShadowCullingMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        c.mChange();
        Render(object, Bit(1) | Bit(5) | Bit(10), Eye(0.0f), c.mCullingMode);
        const Z4DrawRecord* record = Record(c.mPass);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->mpIndexBuffer != Mesh().mpIndexBuffer.get(), c.mbThroughOctree);
        if (!c.mbThroughOctree)
            EXPECT_EQ(DrawnTriangles(*record), FloorColumns(0, 7));
        Mesh().mbDeformable = false;
        SetKey(object, "Render Cull", true);
        SetKey(object, "Camera Facing", false);
        SetKey(object, "Render Constant Alpha", -1.0f);
    }
}

// A stored octree is outside input: one whose indices name vertices the mesh lacks, or whose
// nodes lost triangles (a child's range that did not fit), is passed over and the set drawn
// whole, every triangle of it.
TEST_F(RenderObject_MeshDrawTest, AnOctreeThatCannotStandInForItsSetLeavesTheSetDrawnWhole) {
    struct Case {
        const char* mMesh;
        std::function<void(Octree_Triangles&)> mDamage;
        const char* mLine; // null: none on level kMessage
    };
    const Case cases[] = {
        {"far.d3dmesh", [](Octree_Triangles& octree) { octree.GetIndexBuffer(0)->mData[4] = 256; },
         "\"far.d3dmesh\": index 256 of buffer 0 names none of the 256 vertices: the set is drawn whole."},
        {"lost.d3dmesh",
         [](Octree_Triangles& octree) {
             const_cast<Octree_Triangles::OTNode&>(*octree.GetRoot()->mpChildren[0]).mbHasIndexBuffer = false;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mMesh);
        RenderObject_Mesh* object = ShowFloor(c.mMesh);
        ASSERT_NE(object, nullptr);
        c.mDamage(*Mesh().mTriangleSets[0].mpOctree);
        mConsole.Clear();
        Render(object, Bit(1), Eye(0.0f));
        const Z4DrawRecord* record = Record(1);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->mpIndexBuffer, Mesh().mpIndexBuffer.get());
        EXPECT_EQ(DrawnTriangles(*record), FloorColumns(0, 7));
        const std::vector<std::string> lines = LinesAtLevel(ConsoleLevel::kMessage);
        if (c.mLine == nullptr) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_THAT(lines[0], testing::HasSubstr(c.mLine));
        }
        // Asked again, the verdict stands without another line.
        mConsole.Clear();
        Render(object, Bit(1), Eye(0.0f));
        EXPECT_TRUE(LinesAtLevel(ConsoleLevel::kMessage).empty());
    }
}

// Preparation applies the override keys again; only what an override hid is shown by their
// reset, whatever hid a texture before the first frame.
TEST_F(RenderObject_MeshDrawTest, ATextureHiddenBeforeTheFirstPreparationStaysHiddenOnTheFirstFrame) {
    RenderObject_Mesh* object = Show("door.d3dmesh", {{TS::eBlendNormal}, {TS::eBlendNormal}}, {"shut.d3dtx"});
    ASSERT_NE(object, nullptr);
    Mesh().mTriangleSets[0].mDiffuseTextureIndex = 0;
    Mesh().mTriangleSets[1].mDiffuseTextureIndex = -1;
    ASSERT_FALSE(object->IsPreparedToDraw());

    // A visibility track hides it before anything was drawn.
    Ptr<PlaybackController> controller = Controller(1.0f);
    EXPECT_TRUE(object->AddAnimatedTextureValue(controller, Value("shut.d3dtx", 23, false)));
    object->ApplyAnimatedTextureValues();
    ASSERT_TRUE(object->mTextureInstances[0].mbHidden);
    Render(object, Bit(1));
    EXPECT_TRUE(object->IsPreparedToDraw());
    EXPECT_TRUE(object->mTextureInstances[0].mbHidden);
    EXPECT_EQ(Counts(), (std::vector<std::string>{"1:1"}));

    // Hidden by an override entry instead: removing the entry shows it again.
    object->mTextureInstances[0].mbHidden = false;
    Map<String, String> overrides;
    overrides[String("shut.d3dtx")] = String();
    SetKey(object, "Render Texture Overrides", overrides);
    Render(object, Bit(1));
    EXPECT_EQ(Counts(), (std::vector<std::string>{"1:1"}));
    SetKey(object, "Render Texture Overrides", Map<String, String>());
    Render(object, Bit(1));
    EXPECT_EQ(Counts(), (std::vector<std::string>{"1:2"}));
}

TEST_F(RenderObject_MeshDrawTest, AMovieIntoTheSetsTextureShowsItsPictureWithTheMovieEffectInTheMainPasses) {
    // The movie side answers through the hook: a picture for the one player that has a frame.
    static Z4Texture sPicture;
    static int sPlayerWithFrame = 0;
    static int sPlayerWithoutFrame = 0;
    auto* withFrame = reinterpret_cast<MoviePlayer*>(&sPlayerWithFrame);
    auto* withoutFrame = reinterpret_cast<MoviePlayer*>(&sPlayerWithoutFrame);
    const std::uint32_t red = 0xFFFF0000u;
    ASSERT_TRUE(sPicture.SetPixels(1, 1, &red, false));
    const MeshHooks saved = GetMeshHooks();
    MeshHooks hooks = saved;
    hooks.mpGetMoviePicture = [](MoviePlayer* player) {
        return player == reinterpret_cast<MoviePlayer*>(&sPlayerWithFrame) ? &sPicture : nullptr;
    };
    SetMeshHooks(hooks);

    const auto diffuseOf = [](const Z4DrawRecord* record) {
        const auto* textures =
            static_cast<const Z4EffectTexturesInterface*>(record->mpInterfaces[Z4DrawRecord::eSlotTextures]);
        return textures != nullptr ? textures->mpDiffuse : nullptr;
    };
    const struct {
        const char* mWhat;
        MeshSetSpec mSet;
        MoviePlayer* mpPlayer;
        int mMainPass;
        bool mbMovie;
    } cases[] = {
        {"opaque", {TS::eBlendNormal}, withFrame, 1, true},
        {"blended", {TS::eBlendAlpha}, withFrame, 5, true},
        {"a movie without a frame yet", {TS::eBlendNormal}, withoutFrame, 1, false},
        {"no movie", {TS::eBlendNormal}, nullptr, 1, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        const std::string name = "tv" + std::to_string(index++) + ".d3dmesh";
        RenderObject_Mesh* object = Show(name.c_str(), {c.mSet}, {"screen.d3dtx"});
        ASSERT_NE(object, nullptr);
        Mesh().mTriangleSets[0].mDiffuseTextureIndex = 0;
        object->PrepareToDraw();
        object->mTextureInstances[0].mpMoviePlayer = c.mpPlayer;
        Render(object, Bit(0) | Bit(1) | Bit(5));
        const Z4DrawRecord* main = Record(c.mMainPass);
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->mEffectIndex == 6, c.mbMovie);
        EXPECT_EQ(diffuseOf(main) == &sPicture, c.mbMovie);
        if (c.mMainPass == 1) {
            // The depth pass keeps its own effect.
            const Z4DrawRecord* depth = Record(0);
            ASSERT_NE(depth, nullptr);
            EXPECT_NE(depth->mEffectIndex, 6);
        }
    }
    SetMeshHooks(saved);
    sPicture.ReleaseData();
}

// The set's detail map always; its bump, specular colour, environment and ambient maps only
// when its feature bits ask for them.
TEST_F(RenderObject_MeshDrawTest, TheTexturesBlockCarriesTheMapsTheSetsFeaturesAskFor) {
    RenderObject_Mesh* object = Show("maps.d3dmesh", {{TS::eBlendNormal}});
    ASSERT_NE(object, nullptr);
    TS& set = Mesh().mTriangleSets[0];
    set.mhDetailMap = CacheTexture("detail.d3dtx");
    set.mhBumpMap = CacheTexture("bump.d3dtx");
    set.mhSpecularColorMap = CacheTexture("shine.d3dtx");
    set.mhEnvMap = CacheTexture("sky.d3dtx");
    set.mhAmbientMap = CacheTexture("shade.d3dtx");
    set.mbBumpAsNormalMap = true;
    const struct {
        const char* mWhat;
        std::uint32_t mFeatures;
        bool mbBump, mbShine, mbEnv, mbAmbient;
    } cases[] = {
        {"no feature", 0, false, false, false, false},
        {"bump", D3DMesh::eFeatureBump, true, false, false, false},
        {"specular colour map", D3DMesh::eFeatureSpecular | D3DMesh::eFeatureSpecularColorMap, false, true, false,
         false},
        {"environment and ambient", D3DMesh::eFeatureEnvironment | D3DMesh::eFeatureAmbientMap, false, false, true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        set.mEffectFeatures = c.mFeatures;
        Render(object, Bit(1));
        const Z4DrawRecord* main = Record(1);
        ASSERT_NE(main, nullptr);
        const auto* textures =
            static_cast<const Z4EffectTexturesInterface*>(main->mpInterfaces[Z4DrawRecord::eSlotTextures]);
        ASSERT_NE(textures, nullptr);
        EXPECT_EQ(textures->mpDetailMap, set.mhDetailMap.GetObject());
        EXPECT_EQ(textures->mpBumpMap, c.mbBump ? set.mhBumpMap.GetObject() : nullptr);
        EXPECT_EQ(textures->mpSpecularColorMap, c.mbShine ? set.mhSpecularColorMap.GetObject() : nullptr);
        EXPECT_EQ(textures->mpEnvMap, c.mbEnv ? set.mhEnvMap.GetObject() : nullptr);
        EXPECT_EQ(textures->mpAmbientMap, c.mbAmbient ? set.mhAmbientMap.GetObject() : nullptr);
        EXPECT_TRUE(textures->mbBumpAsNormalMap);
    }
}

// A cartoon mesh draws its body in pass 17 and not in pass 1; the body's record carries the light
// ramp of the set's shade count (the set's own texture when it asks for it), the set's toon colour
// and its spherical-normal switch and centre. A set neither toon nor of a cartoon mesh has no ramp.
TEST_F(RenderObject_MeshDrawTest, ACartoonBodyCarriesTheRampOfTheSetsShadeCountAndItsToonColour) {
    RenderObject_Mesh* object = Show("toon.d3dmesh", {{TS::eBlendNormal}});
    ASSERT_NE(object, nullptr);
    TS& set = Mesh().mTriangleSets[0];
    set.mToonMaterialColor = Color(0.25f, 0.5f, 0.75f, 1.0f);
    set.mToonSphericalNormals = true;
    Render(object, Bit(1) | Bit(17));
    EXPECT_EQ(Counts(), std::vector<std::string>{"1:1"});
    const auto* plain =
        static_cast<const Z4EffectTexturesInterface*>(Record(1)->mpInterfaces[Z4DrawRecord::eSlotTextures]);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->mpToonRamp, nullptr);

    SetKey(object, "Render FX Cartoon", true);
    const Handle<Z4Texture> own = CacheTexture("ramp.d3dtx");
    const struct {
        const char* mWhat;
        std::int32_t mShades;
        bool mbOwnTexture;
        Z4Texture* mpRamp;
    } cases[] = {
        {"seven", TS::kNumToonShades7, false, RenderDevice::GetToonTexture(7)},
        {"six", TS::kNumToonShades6, false, RenderDevice::GetToonTexture(6)},
        {"five", TS::kNumToonShades5, false, RenderDevice::GetToonTexture(5)},
        {"four", TS::kNumToonShades4, false, RenderDevice::GetToonTexture(4)},
        {"three", TS::kNumToonShades3, false, RenderDevice::GetToonTexture(3)},
        {"two", TS::kNumToonShades2, false, RenderDevice::GetToonTexture(2)},
        {"its own", TS::kNumToonShadesUseTexture, true, own.GetObject()},
        {"its own, missing", TS::kNumToonShadesUseTexture, false, RenderDevice::GetToonTexture(4)},
        {"out of the enumeration", 9, true, RenderDevice::GetToonTexture(4)},
        {"negative", -1, false, RenderDevice::GetToonTexture(4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        ASSERT_NE(c.mpRamp, nullptr);
        set.mToonNumShades = c.mShades;
        set.mhToonLightQuantized = c.mbOwnTexture ? own : Handle<Z4Texture>();
        Render(object, Bit(1) | Bit(17));
        EXPECT_EQ(Counts(), std::vector<std::string>{"17:1"});
        const Z4DrawRecord* body = Record(17);
        ASSERT_NE(body, nullptr);
        const auto* textures =
            static_cast<const Z4EffectTexturesInterface*>(body->mpInterfaces[Z4DrawRecord::eSlotTextures]);
        ASSERT_NE(textures, nullptr);
        EXPECT_EQ(textures->mpToonRamp, c.mpRamp);
        const auto* material =
            static_cast<const Z4EffectMaterialInterface*>(body->mpInterfaces[Z4DrawRecord::eSlotMaterial]);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->mToonMaterialColor, Color(0.25f, 0.5f, 0.75f, 1.0f));
        EXPECT_EQ(material->mUseSphericalNormals, 1.0f);
        // Without a skeleton the centre is the origin.
        EXPECT_EQ(material->mPivotPoint, Vector3(0.0f, 0.0f, 0.0f));
    }
}

// What the shadow fitting sees of a caster: its bounding sphere placed by the node and scaled by
// the largest of its scales; nothing while it casts no shadow or does not draw.
TEST_F(RenderObject_MeshDrawTest, ACastersShadowSphereIsItsBoundingSpherePlacedAndScaled) {
    RenderObject_Mesh* object = Show("caster.d3dmesh", {{TS::eBlendNormal}});
    ASSERT_NE(object, nullptr);
    Node* node = object->GetAgent()->GetNode();
    node->mLocalPosition = Vector3(1.0f, 2.0f, 3.0f);
    node->Invalidate();
    SetKey(object, "Render Global Scale", 2.0f);
    SetKey(object, "Render Axis Scale", Vector3(1.0f, -3.0f, 1.0f));
    object->mBoundingSphere = Sphere(Vector3(0.5f, 0.25f, -1.0f), 0.75f);
    Sphere sphere;
    EXPECT_FALSE(object->GetShadowCasterSphere(&sphere));
    SetKey(object, "Cast Shadow", true);
    ASSERT_TRUE(object->GetShadowCasterSphere(&sphere));
    EXPECT_FLOAT_EQ(sphere.mRadius, 0.75f * 6.0f);
    EXPECT_FLOAT_EQ(sphere.mCenter.x, 0.5f * 2.0f + 1.0f);
    EXPECT_FLOAT_EQ(sphere.mCenter.y, 0.25f * -6.0f + 2.0f);
    EXPECT_FLOAT_EQ(sphere.mCenter.z, -1.0f * 2.0f + 3.0f);
    object->mbDraw = false;
    EXPECT_FALSE(object->GetShadowCasterSphere(&sphere));
}

TEST_F(RenderObject_MeshDrawTest, DrawRangesAreTheListThenEachStripPairThatHoldsATriangle) {
    RenderObject_Mesh* object = Show("strips.d3dmesh", {{TS::eBlendNormal}});
    ASSERT_NE(object, nullptr);
    TS& set = Mesh().mTriangleSets[0];
    set.mStartIndex = 30;
    set.mNumPrimitives = 4;
    set.mMinVertIndex = 2;
    set.mMaxVertIndex = 9;
    for (int offset : {0, 5, 6, 6, 10})
        set.mTriStrips.AppendElement(static_cast<unsigned short>(offset));
    Render(object, Bit(1));
    const Z4DrawRecord* record = Record(1);
    ASSERT_NE(record, nullptr);
    // (5, 6) and (6, 6) would draw a negative count: left out.
    ASSERT_EQ(record->mRangeCount, 3);
    EXPECT_EQ(record->mpRanges[0].mPrimitiveType, kRenderPrimitiveTriangleList);
    EXPECT_EQ(record->mpRanges[0].mStartIndex, 30u);
    EXPECT_EQ(record->mpRanges[0].mPrimitiveCount, 4u);
    EXPECT_EQ(record->mpRanges[1].mPrimitiveType, kRenderPrimitiveTriangleStrip);
    EXPECT_EQ(record->mpRanges[1].mStartIndex, 0u);
    EXPECT_EQ(record->mpRanges[1].mPrimitiveCount, 3u);
    EXPECT_EQ(record->mpRanges[2].mStartIndex, 6u);
    EXPECT_EQ(record->mpRanges[2].mPrimitiveCount, 2u);
    EXPECT_EQ(record->mMinVertex, 2u);
    EXPECT_EQ(record->mMaxVertex, 9u);
    EXPECT_EQ(record->mpObject, object);

    // Drawing the record draws each range.
    RenderDevice::ResetDrawStatistics();
    Z4DrawRecord::Draw(record);
    EXPECT_EQ(RenderDevice::GetDrawStatistics().mDrawCalls, 3u);
}

TEST_F(RenderObject_MeshDrawTest, MaterialsAreRefreshedOnlyWhenDirty) {
    RenderObject_Mesh* object = Show("lit.d3dmesh", {{TS::eBlendNormal, 0.75f}});
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->mbMaterialDirty);
    Render(object, Bit(1));
    EXPECT_FALSE(object->mbMaterialDirty);
    EXPECT_FLOAT_EQ(object->mTriangleSetInstances[0].mGlowIntensity, 0.75f);
    EXPECT_NE(object->mTriangleSetInstances[0].mParameterHash, 0u);

    // A fog key marks it dirty; the next render takes the object's fog.
    SetKey(object, "Fog Override settings", true);
    SetKey(object, "Fog Mesh Enabled", true);
    SetKey(object, "Fog Mesh Near Plane", 3.0f);
    EXPECT_TRUE(object->mbMaterialDirty);
    Render(object, Bit(1));
    EXPECT_TRUE(object->mTriangleSetInstances[0].mbFog);
    EXPECT_FLOAT_EQ(object->mTriangleSetInstances[0].mMinFogDistance, 3.0f);
    EXPECT_EQ(Record(1)->mpInterfaces[Z4DrawRecord::eSlotMaterial], &object->mTriangleSetInstances[0]);
}

// The material block from the set: exponent 1 / eccentricity squared, intensity from the
// reflectivity, bump depth 2.6 x the bump height; the scene's multipliers while its specular
// switch is on; a set without eccentricity has no highlight.
TEST_F(RenderObject_MeshDrawTest, TheMaterialTakesTheHighlightAndBumpOfTheSetAndTheScenesMultipliers) {
    struct Case {
        float mEccentricity;
        bool mbMultipliers;
        float mExponent;
        float mIntensity;
        float mRed;
    };
    const Case cases[] = {
        {0.25f, false, 16.0f, 0.6f, 0.5f},
        {0.5f, true, 4.0f * 3.0f, 0.6f * 0.5f, 0.5f * 2.0f},
        {0.0f, false, 0.0f, 0.6f, 0.5f},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("eccentricity " + std::to_string(c.mEccentricity));
        const std::string name = "shiny" + std::to_string(++made) + ".d3dmesh";
        RenderObject_Mesh* object = Show(name.c_str(), {{TS::eBlendNormal}});
        ASSERT_NE(object, nullptr);
        TS& set = Mesh().mTriangleSets[0];
        set.mfEccentricity = c.mEccentricity;
        set.mfReflectivity = 0.6f;
        set.mSpecularColor = Color(0.5f, 0.25f, 0.125f, 1.0f);
        set.mfBumpHeight = 0.5f;
        mRoom->mSpecularEnabled = c.mbMultipliers ? 1.0f : 0.0f;
        mRoom->mSpecularExponentMultiplier = 3.0f;
        mRoom->mSpecularIntensityMultiplier = 0.5f;
        mRoom->mSpecularColorMultiplier = 2.0f;
        object->Invalidate();
        Render(object, Bit(1));
        const Z4EffectMaterialInterface& material = object->mTriangleSetInstances[0];
        EXPECT_FLOAT_EQ(material.mSpecularExponent, c.mExponent);
        EXPECT_FLOAT_EQ(material.mSpecularIntensity, c.mIntensity);
        EXPECT_FLOAT_EQ(material.mSpecularColor.r, c.mRed);
        EXPECT_FLOAT_EQ(material.mReflectivity, 0.6f);
        EXPECT_FLOAT_EQ(material.mBumpDepth, 1.3f);
    }
}

TEST_F(RenderObject_MeshDrawTest, AMissingDiffuseTextureIsReportedOncePerPreparation) {
    RenderObject_Mesh* object = Show("statue.d3dmesh", {{TS::eBlendNormal}});
    ASSERT_NE(object, nullptr);
    Mesh().mTriangleSets[0].mhDiffuseMap = Handle<Z4Texture>(String("gone.d3dtx"));
    mConsole.Clear();
    const auto reported = [this] {
        int count = 0;
        for (const ConsoleLine& line : mConsole.Lines())
            count += line.text == "Mesh: \"statue.d3dmesh\" failed to load diffuse map \"gone.d3dtx\"." ? 1 : 0;
        return count;
    };
    Render(object, Bit(1));
    Render(object, Bit(1));
    EXPECT_EQ(Counts(), (std::vector<std::string>{"1:1"}));
    EXPECT_EQ(reported(), 1) << mConsole.Echo();
    Mesh().mRenderID += 1;
    Render(object, Bit(1));
    EXPECT_EQ(reported(), 2) << mConsole.Echo();
}

// Animated textures --------------------------------------------------------------------------------

TEST_F(RenderObject_MeshDrawTest, TextureValuesShareOneMixerPerParameterAndLeaveWithTheirController) {
    RenderObject_Mesh* object = Show("sign.d3dmesh", {{TS::eBlendNormal}}, {"sign.d3dtx"});
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(GetAnimationHooks().mpFindMesh(object->GetAgent()), object);
    Ptr<PlaybackController> first = Controller(1.0f);
    Ptr<PlaybackController> second = Controller(1.0f);
    EXPECT_TRUE(object->AddAnimatedTextureValue(first, Value("sign.d3dtx", 17, 0.5f)));
    EXPECT_TRUE(object->AddAnimatedTextureValue(second, Value("sign.d3dtx", 17, 0.25f)));
    RenderObject_Mesh::TextureInstance& instance = object->mTextureInstances[0];
    ASSERT_NE(instance.mpMixers[RenderObject_Mesh::TextureInstance::eMixerMoveU].Get(), nullptr);
    EXPECT_EQ(instance.mpMixers[RenderObject_Mesh::TextureInstance::eMixerMoveU]->GetActiveValues().GetCount() +
                  instance.mpMixers[RenderObject_Mesh::TextureInstance::eMixerMoveU]->GetInactiveValues().GetCount(),
              2);
    object->ApplyAnimatedTextureValues();
    EXPECT_FLOAT_EQ(instance.mMoveU, 0.375f);

    object->RemoveAnimatedValues(second.Get());
    instance.mMoveU = 0.0f;
    object->ApplyAnimatedTextureValues();
    EXPECT_FLOAT_EQ(instance.mMoveU, 0.5f);

    // The other codes drive their own fields.
    const struct {
        int mCode;
        float RenderObject_Mesh::TextureInstance::*mpField;
    } floats[] = {{18, &RenderObject_Mesh::TextureInstance::mMoveV},
                  {19, &RenderObject_Mesh::TextureInstance::mScaleU},
                  {20, &RenderObject_Mesh::TextureInstance::mScaleV},
                  {21, &RenderObject_Mesh::TextureInstance::mRotate}};
    for (const auto& f : floats) {
        SCOPED_TRACE(f.mCode);
        EXPECT_TRUE(object->AddAnimatedTextureValue(first, Value("sign.d3dtx", f.mCode, 3.0f)));
        object->ApplyAnimatedTextureValues();
        EXPECT_FLOAT_EQ(instance.*f.mpField, 3.0f);
    }
    EXPECT_TRUE(object->AddAnimatedTextureValue(first, Value("sign.d3dtx", 26, 2.0f)));
    object->ApplyAnimatedTextureValues();
    EXPECT_FLOAT_EQ(instance.mUVExtra2.x, 2.0f);
}

// What the animated values and the instance's own fields give is the transform of the set's
// textures block in every pass it draws: move, the scale times the mesh's coordinate factors,
// the turn, about the texture's centre.
TEST_F(RenderObject_MeshDrawTest, AnInstancesMoveScaleAndTurnBecomeItsSetsTextureTransform) {
    RenderObject_Mesh* object = Show("water.d3dmesh", {{TS::eBlendNormal}}, {"water.d3dtx"});
    ASSERT_NE(object, nullptr);
    Mesh().mTriangleSets[0].mDiffuseTextureIndex = 0;
    Mesh().mTexCoordFactors[0] = 2.0f;
    object->PrepareToDraw();
    Ptr<PlaybackController> controller = Controller(1.0f);
    ASSERT_TRUE(object->AddAnimatedTextureValue(controller, Value("water.d3dtx", 17, 0.25f)));
    object->ApplyAnimatedTextureValues();
    RenderObject_Mesh::TextureInstance& instance = object->mTextureInstances[0];
    instance.mScaleU = 1.5f;
    instance.mRotate = 90.0f;
    object->mbCastShadows = true;
    Render(object, Bit(0) | Bit(1) | Bit(10));
    for (int pass : {0, 1, 10}) {
        SCOPED_TRACE(pass);
        const Z4DrawRecord* record = Record(pass);
        ASSERT_NE(record, nullptr);
        const auto* textures =
            static_cast<const Z4EffectTexturesInterface*>(record->mpInterfaces[Z4DrawRecord::eSlotTextures]);
        ASSERT_NE(textures, nullptr);
        // (1, 0.5): from the centre (0.5, 0), scaled by 1.5 x 2 (1.5, 0), turned (0, 1.5), back
        // (0.5, 2) and moved (0.75, 2).
        const Vector3 moved = TransformPoint(Vector3(1.0f, 0.5f, 0.0f), textures->mTransform);
        EXPECT_NEAR(moved.x, 0.75f, 1e-5f);
        EXPECT_NEAR(moved.y, 2.0f, 1e-5f);
    }
}

TEST_F(RenderObject_MeshDrawTest, TextureValuesThatFitNoParameterAreRefused) {
    RenderObject_Mesh* object = Show("sign2.d3dmesh", {{TS::eBlendNormal}}, {"sign.d3dtx"});
    ASSERT_NE(object, nullptr);
    Ptr<PlaybackController> controller = Controller(1.0f);
    const struct {
        const char* mWhat;
        AnimationValueInterfaceBase* mpValue;
    } cases[] = {
        {"no name", Value("", 17, 1.0f)},
        {"no such texture", Value("other.d3dtx", 17, 1.0f)},
        {"a code below the texture codes", Value("sign.d3dtx", 16, 1.0f)},
        {"a code above them", Value("sign.d3dtx", 28, 1.0f)},
        {"a number for the visibility", Value("sign.d3dtx", 23, 1.0f)},
        {"a switch for move U", Value("sign.d3dtx", 17, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        EXPECT_FALSE(object->AddAnimatedTextureValue(controller, c.mpValue));
    }
    for (const Ptr<AnimationMixerBase>& mixer : object->mTextureInstances[0].mpMixers)
        EXPECT_EQ(mixer.Get(), nullptr);

    SetKey(object, "D3D Mesh", Handle<D3DMesh>(String("nowhere.d3dmesh")));
    mConsole.Clear();
    EXPECT_FALSE(object->AddAnimatedTextureValue(controller, Value("sign.d3dtx", 17, 1.0f)));
    EXPECT_TRUE(mConsole.HasLine(0, "RenderObject_Mesh::AddAnimatedTextureValue: Attempting to animate mesh "
                                    "\"nowhere.d3dmesh\", but the mesh could not be loaded.\n"))
        << mConsole.Echo();
}

TEST_F(RenderObject_MeshDrawTest, VisibilityAndTextureSwapsNeedHalfTheWeight) {
    CacheTexture("open.d3dtx");
    RenderObject_Mesh* object = Show("door.d3dmesh", {{TS::eBlendNormal}}, {"shut.d3dtx"});
    ASSERT_NE(object, nullptr);
    RenderObject_Mesh::TextureInstance& instance = object->mTextureInstances[0];

    Ptr<PlaybackController> weak = Controller(0.4f);
    EXPECT_TRUE(object->AddAnimatedTextureValue(weak, Value("shut.d3dtx", 23, false)));
    EXPECT_TRUE(object->AddAnimatedTextureValue(weak, Value("shut.d3dtx", 22, String("open.d3dtx"))));
    object->ApplyAnimatedTextureValues();
    EXPECT_FALSE(instance.mbHidden);
    EXPECT_EQ(instance.mhTexture.GetObjectName(), String("shut.d3dtx"));

    weak->SetActiveWeight(1.0f);
    object->ApplyAnimatedTextureValues();
    EXPECT_TRUE(instance.mbHidden);
    EXPECT_EQ(instance.mhTexture.GetObjectName(), String("open.d3dtx"));

    // A name that cannot be found keeps the current texture.
    Ptr<PlaybackController> strong = Controller(1.0f, 5);
    EXPECT_TRUE(object->AddAnimatedTextureValue(strong, Value("shut.d3dtx", 22, String("lost.d3dtx"))));
    object->ApplyAnimatedTextureValues();
    EXPECT_EQ(instance.mhTexture.GetObjectName(), String("open.d3dtx"));
}

// Vertex animation ---------------------------------------------------------------------------------

TEST_F(RenderObject_MeshDrawTest, AVertexAnimationMovesItsRangeFromRestTowardItsSamplesByItsContribution) {
    const Vector3 rest[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    const struct {
        const char* mWhat;
        float mWeight;
        std::vector<Vector3> mExpected;
    } cases[] = {
        {"full contribution", 1.0f, {{0, 0, 0}, {11, 1, 1}, {12, 2, 2}, {3, 3, 3}}},
        {"half contribution", 0.5f, {{0, 0, 0}, {6, 1, 1}, {7, 2, 2}, {3, 3, 3}}},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        const std::string name = "face" + std::to_string(index++) + ".d3dmesh";
        mMesh = CacheMesh(name.c_str(), {}, {}, {{TS::eBlendNormal}});
        D3DMesh& mesh = Mesh();
        mesh.mbDeformable = true;
        mesh.mAnimatedVertexCount = 4;
        mesh.SetAnimatedVertexRestPositions(rest, 4);
        mesh.SetAnimatedVertexRestNormals(rest, 4);
        D3DMesh::VertexAnimation* smile = mesh.mVertexAnimations.AddNewElement();
        smile->mName = Symbol("smile");
        smile->mStartIndex = 1;
        smile->mNumVertices = 2;
        // Reaches past the rest samples: left out.
        D3DMesh::VertexAnimation* wide = mesh.mVertexAnimations.AddNewElement();
        wide->mName = Symbol("wide");
        wide->mStartIndex = 3;
        wide->mNumVertices = 2;
        RenderObject_Mesh* object = MakeObject(name.c_str(), mBoxClass);
        ASSERT_NE(object, nullptr);
        SetKey(object, "D3D Mesh", mMesh);
        object->PrepareToDraw();

        auto* samples = Value("smile", 'A', PositionSample());
        samples->mValue.mpData = Samples({{11, 1, 1}, {12, 2, 2}});
        auto* far = Value("wide", 'A', PositionSample());
        far->mValue.mpData = Samples({{50, 0, 0}, {50, 0, 0}});
        Ptr<PlaybackController> controller = Controller(c.mWeight);
        EXPECT_TRUE(object->AddAnimatedVertexValue(controller, samples));
        EXPECT_TRUE(object->AddAnimatedVertexValue(controller, far));
        EXPECT_FALSE(object->AddAnimatedVertexValue(controller, Value("frown", 'A', PositionSample())));
        EXPECT_FALSE(object->AddAnimatedVertexValue(controller, Value("smile", 'C', PositionSample())));

        object->ApplyVertexAnimation();
        EXPECT_TRUE(object->mbAnimatedPositionsValid);
        EXPECT_FALSE(object->mbAnimatedNormalsValid);
        const std::vector<Vector3> actual = BufferVectors(*object->mpAnimatedPositions);
        ASSERT_EQ(actual.size(), c.mExpected.size());
        for (std::size_t i = 0; i < actual.size(); ++i)
            EXPECT_EQ(actual[i], c.mExpected[i]) << "vertex " << i;
        // The mesh's rest samples are not touched.
        EXPECT_EQ(mesh.mpAnimatedVertexRestPositions->GetVector(1), Vector3(1, 1, 1));

        // A controller that goes leaves the rest positions.
        object->RemoveAnimatedValues(controller.Get());
        object->ApplyVertexAnimation();
        EXPECT_FALSE(object->mbAnimatedPositionsValid);
    }
}

// Per-vertex alpha ---------------------------------------------------------------------------------

TEST_F(RenderObject_MeshDrawTest, TheAlphaBufferStartsOpaqueAndIsPaintedAroundACentre) {
    RenderObject_Mesh* object = Show("ghost.d3dmesh", {{TS::eBlendNormal}});
    ASSERT_NE(object, nullptr);
    Z4VertexBuffer& positions = Mesh().mpPositionBuffer.emplace();
    positions.Create(3, 12, 0, 0);
    const float xyz[] = {0, 0, 0, 1, 0, 0, 5, 0, 0};
    std::memcpy(positions.GetData(), xyz, sizeof(xyz));

    object->CreateAlphaBuffer();
    ASSERT_NE(object->mpAlphaBuffer, nullptr);
    EXPECT_FLOAT_EQ(object->GetAverageAlpha(), 1.0f);

    const struct {
        const char* mWhat;
        Vector3 mCentre;
        float mRadius;
        float mStrength;
        float mAverage;
    } steps[] = {
        {"radius 0 changes nothing", {0, 0, 0}, 0.0f, -1.0f, 1.0f},
        // Vertex 0 at the centre loses the whole strength, vertex 1 (halfway) a quarter.
        {"a centre vertex gains exactly the strength", {0, 0, 0}, 2.0f, -0.8f, (0.2f + 0.8f + 1.0f) / 3.0f},
        {"clamped to 1", {0, 0, 0}, 2.0f, 5.0f, 1.0f},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.mWhat);
        object->AdjustAlpha(s.mCentre, s.mRadius, s.mStrength);
        EXPECT_NEAR(object->GetAverageAlpha(), s.mAverage, 1e-6f);
    }
    // The mesh's own alpha stream is left alone.
    EXPECT_FALSE(Mesh().mpVertexAlphaBuffer);
}

// Selection dim ------------------------------------------------------------------------------------

TEST_F(RenderObject_MeshDrawTest, TheSelectionDimNeedsASelectableAgentWithBothExtentsAndACamera) {
    RenderObject_Mesh* object = Show("crate.d3dmesh", {{TS::eBlendNormal}});
    ASSERT_NE(object, nullptr);
    ClearSelectDimRect();
    EXPECT_FALSE(object->DrawSelectionDim());

    auto* effect = static_cast<AfterEffect*>(GetMetaClassDescription<AfterEffect>()->New());
    ASSERT_NE(object->GetAgent()->GetNode()->AddObjData(effect, Symbol()), nullptr);
    EXPECT_FALSE(object->DrawSelectionDim());
    effect->mSelectable = true;
    SetKey(object, "Extents Min", Vector3(-1.0f, -1.0f, -1.0f));
    EXPECT_FALSE(object->DrawSelectionDim());
    SetKey(object, "Extents Max", Vector3(1.0f, 1.0f, 1.0f));
    // The room offers no camera.
    EXPECT_FALSE(object->DrawSelectionDim());
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    EXPECT_FALSE(GetSelectDimRect(&x, &y, &w, &h));
}
