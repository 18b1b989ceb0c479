// The mesh resource in memory: effect choice, material answers, vertex alpha, bone indices,
// rest samples, copies and the cache's figures.
#include "mesh/D3DMesh.h"

#include "animation/Skeleton.h"
#include "containers/DCArray.h"
#include "render/Z4EffectBinary.h"
#include "rendercounters/RenderCounters.h"
#include "renderframe/Z4EffectManager.h"
#include "renderframe/Z4EffectParameterBlocks.h"
#include "resources/HandleObjectInfo.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectCacheTest.h"
#include "testsupport/ObjectStreams.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using testing::Contains;
using testing::Field;
using testing::HasSubstr;

namespace {

using TriangleSet = D3DMesh::TriangleSet;

class D3DMeshTest : public ObjectCacheTest {
protected:
    D3DMeshTest() {
        for (const char* name : {"light.d3dtx", "bump.d3dtx", "ambient.d3dtx", "env.d3dtx", "spec.d3dtx", "toon.d3dtx"})
            mData.AddFile(name, "texture");
    }
    ~D3DMeshTest() override { Z4EffectManager::SetSoftShadowEnabled(false); }

    static Handle<Z4Texture> Texture(const char* name) { return Handle<Z4Texture>(String(name)); }

    static void SetPositions(D3DMesh& mesh, const std::vector<Vector3>& positions) {
        Z4VertexBuffer& buffer = mesh.mpPositionBuffer.emplace();
        ASSERT_TRUE(buffer.Create(static_cast<std::int32_t>(positions.size()), 12, 1, 0));
        std::memcpy(buffer.GetData(), positions.data(), positions.size() * sizeof(Vector3));
    }
    static void SetAlphas(D3DMesh& mesh, const std::vector<float>& alphas) {
        ASSERT_TRUE(mesh.mpVertexAlphaBuffer);
        std::memcpy(mesh.mpVertexAlphaBuffer->GetData(), alphas.data(), alphas.size() * sizeof(float));
    }
    static std::vector<float> Alphas(const D3DMesh& mesh) {
        std::vector<float> alphas;
        for (std::int32_t i = 0; i < mesh.GetNumVerts(); ++i)
            alphas.push_back(mesh.GetVertexAlpha(i));
        return alphas;
    }
};

// The textures each case names exist as files; "missing.d3dtx" does not.
TEST_F(D3DMeshTest, SelectEffectsChoosesFeaturesAndTheBaseEffectFromTheMaterial) {
    struct Case {
        const char* name;
        std::function<void(TriangleSet&, D3DMesh&)> setup;
        std::uint32_t features;
        std::int32_t base;
    };
    const Case cases[] = {
        {"plain", [](TriangleSet&, D3DMesh&) {}, 0, 0},
        {"reflectivity exactly 0.01 is not reflective",
         [](TriangleSet& s, D3DMesh&) {
             s.mfReflectivity = 0.01f;
             s.mhEnvMap = Texture("env.d3dtx");
             s.mSpecularColor = Color(1, 1, 1, 1);
         },
         0, 0},
        {"reflectivity 0.005 with env and specular colour maps",
         [](TriangleSet& s, D3DMesh&) {
             s.mfReflectivity = 0.005f;
             s.mhEnvMap = Texture("env.d3dtx");
             s.mhSpecularColorMap = Texture("spec.d3dtx");
         },
         0, 0},
        {"reflective with an env map and black specular",
         [](TriangleSet& s, D3DMesh&) {
             s.mfReflectivity = 0.02f;
             s.mhEnvMap = Texture("env.d3dtx");
         },
         0x10, 0},
        {"reflective with a missing env map and a red specular colour",
         [](TriangleSet& s, D3DMesh&) {
             s.mfReflectivity = 0.02f;
             s.mhEnvMap = Texture("missing.d3dtx");
             s.mSpecularColor = Color(1, 0, 0, 1);
         },
         0x40, 0},
        {"reflective with a specular colour map",
         [](TriangleSet& s, D3DMesh&) {
             s.mfReflectivity = 0.5f;
             s.mhSpecularColorMap = Texture("spec.d3dtx");
         },
         0x44, 0},
        {"light, bump and ambient maps",
         [](TriangleSet& s, D3DMesh&) {
             s.mhLightMap = Texture("light.d3dtx");
             s.mhBumpMap = Texture("bump.d3dtx");
             s.mhAmbientMap = Texture("ambient.d3dtx");
         },
         0x2A, 0},
        {"deformable mesh", [](TriangleSet&, D3DMesh& m) { m.mbDeformable = true; }, 0x1, 0},
        {"deformable mesh of rigid bones",
         [](TriangleSet&, D3DMesh& m) {
             m.mbDeformable = true;
             m.mFlags.Set(D3DMesh::kRigidBones);
         },
         0, 0},
        {"screen-space coordinates", [](TriangleSet& s, D3DMesh&) { s.mUVGenMode = 1; }, 0, 12},
        {"toon", [](TriangleSet& s, D3DMesh&) { s.mbToonRendering = true; }, 0, 1},
        {"toon without outline",
         [](TriangleSet& s, D3DMesh&) {
             s.mbToonRendering = true;
             s.mToonOutlineSize = 0.0f;
         },
         0, 2},
        {"toon shaded by texture, whatever the outline",
         [](TriangleSet& s, D3DMesh&) {
             s.mbToonRendering = true;
             s.mToonNumShades = 6;
             s.mToonOutlineSize = 0.0f;
         },
         0, 3},
        {"a quantised light map makes a toon set",
         [](TriangleSet& s, D3DMesh&) {
             s.mhToonLightQuantized = Texture("toon.d3dtx");
             s.mUVGenMode = 1;
         },
         0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DMesh mesh;
        TriangleSet set;
        c.setup(set, mesh);
        set.SelectEffects(mesh);
        EXPECT_EQ(set.mEffectFeatures, c.features);
        EXPECT_EQ(set.GetBaseEffectIndex(), c.base);
        for (std::int32_t pass : {1, 2, 5, 6, 9})
            EXPECT_EQ(set.GetPassEffectIndex(pass), c.base);
        // The cache keeps names lower-cased.
        std::string expected = Z4EffectManager::GetEffectFileName(c.base, c.features).c_str();
        for (char& ch : expected)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(std::string(set.mhPassEffects[1].GetObjectName().c_str()), expected);
    }
}

TEST_F(D3DMeshTest, PassEffectsFollowTheAlphaModeAndTheSoftShadowSwitch) {
    struct Case {
        std::int32_t alphaMode;
        std::int32_t preZ;
        std::int32_t glow;
    };
    const Case cases[] = {{0, 17, 9}, {1, 17, 7}, {2, 18, 9}, {3, 18, 8}, {4, 18, 9}, {5, 17, 9}};
    D3DMesh mesh;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alphaMode);
        TriangleSet set;
        set.mAlphaMode = c.alphaMode;
        set.SelectEffects(mesh);
        const std::vector<std::int32_t> expected = {c.preZ, 0,  0,  19, c.preZ, 0,  0,  19, c.glow,
                                                    0,      13, 10, 16, 42,     43, 44, 45, 46};
        for (std::int32_t pass = 0; pass < TriangleSet::kPassCount; ++pass)
            EXPECT_EQ(set.GetPassEffectIndex(pass), expected[static_cast<std::size_t>(pass)]) << "pass " << pass;
    }
    Z4EffectManager::SetSoftShadowEnabled(true);
    TriangleSet soft;
    soft.SelectEffects(mesh);
    EXPECT_EQ(soft.GetPassEffectIndex(10), 14);
    EXPECT_EQ(soft.GetPassEffectIndex(11), 11);
    EXPECT_EQ(soft.GetPassEffectIndex(18), -1);
}

TEST_F(D3DMeshTest, GetPassEffectLoadsAndStampsTheEffectOrAnswersNull) {
    auto* effect = static_cast<Z4EffectBinary*>(GetMetaClassDescription<Z4EffectBinary>()->New());
    const Handle<Z4EffectBinary> cached =
        mCache.AddCachedObject<Z4EffectBinary>(Z4EffectManager::GetEffectFileName(17, 0), effect);
    ASSERT_EQ(cached.GetObject(), effect);
    RenderCounters::RaiseRenderFrameNumber();

    D3DMesh mesh;
    TriangleSet set;
    EXPECT_EQ(set.GetPassEffect(0, 0), nullptr); // nothing chosen yet
    set.mAlphaMode = 1;
    set.SelectEffects(mesh);
    EXPECT_EQ(set.GetPassEffect(0, 0), effect);
    EXPECT_EQ(cached.GetObjectInfo()->GetLastRenderedFrame(), RenderCounters::GetRenderFrameNumber());
    EXPECT_EQ(set.GetPassEffect(4, 2), effect);
    EXPECT_EQ(set.GetPassEffect(3, 0), nullptr); // "SceneDepthOfField.z4fxb" is nowhere
    EXPECT_EQ(set.GetPassEffect(18, 0), nullptr);
    EXPECT_EQ(set.GetPassEffect(-1, 0), nullptr);
}

TEST_F(D3DMeshTest, ATriangleSetAnswersTheMaterialQuestionsFromItsMembers) {
    TriangleSet set;
    set.mBoundingBox = BoundingBox(Vector3(0, -2, -2), Vector3(2, 2, 2));
    set.mhLightMap = Texture("light.d3dtx");
    set.mToonSphericalNormalBoneName = "head";
    const ShaderParams& params = set;
    EXPECT_EQ(params.GetToonOutlineHalfSize(), 1.5f);
    EXPECT_EQ(params.GetBoundsCenter(), Vector3(1, 0, 0));
    EXPECT_EQ(params.GetBoundsRadius(), 3.0f);
    EXPECT_EQ(*params.GetLightingGroup(), Symbol("default"));
    EXPECT_EQ(params.GetReceiveShadowIntensity(), -1.0f);
    EXPECT_EQ(params.GetAlphaMode(), 3);
    EXPECT_EQ(params.GetToonOutlineColor(), Color(1, 0, 0, 1));
    EXPECT_EQ(params.GetToonMaterialColor(), Color(0, 0, 0, 1));
    EXPECT_EQ(params.GetBumpHeight(), 1.0f);
    EXPECT_EQ(params.GetToonSphericalNormalBoneName(), String("head"));
    EXPECT_FALSE(params.IsInstanceParams());
    // Present as a file, so it counts without being loaded; no other texture is set.
    EXPECT_TRUE(params.HasLightMap());
    EXPECT_EQ(params.GetDiffuseMap(), nullptr);
    EXPECT_EQ(params.GetWorldMatrix(), &GetCurrentWorldMatrix());
    EXPECT_EQ(params.GetViewMatrix(), &GetCurrentViewMatrix());
    EXPECT_EQ(params.GetProjectionMatrix(), &GetCurrentProjectionMatrix());
}

TEST_F(D3DMeshTest, PaintVertexAlphaFadesWithTheSquareOfTheDistanceAndClamps) {
    D3DMesh mesh;
    SetPositions(mesh, {Vector3(1, 1, 1), Vector3(2, 1, 1), Vector3(3, 1, 1), Vector3(5, 1, 1)});
    mesh.CreateVertexAlphaBuffer();
    EXPECT_TRUE(mesh.mbVertexAlphaSupport);
    ASSERT_TRUE(mesh.mpVertexAlphaBuffer);
    EXPECT_EQ(mesh.mpVertexAlphaBuffer->mType, D3DMesh::kVertexAlphaType);
    EXPECT_EQ(Alphas(mesh), (std::vector<float>{1, 1, 1, 1}));

    struct Case {
        float amount;
        std::vector<float> expected;
    };
    // Distances 0, r / 2, r and beyond, radius 2.
    const Case cases[] = {
        {0.5f, {0.75f, 0.375f, 0.25f, 0.25f}},
        {10.0f, {1.0f, 1.0f, 0.25f, 0.25f}},
        {-10.0f, {0.0f, 0.0f, 0.25f, 0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        SetAlphas(mesh, {0.25f, 0.25f, 0.25f, 0.25f});
        mesh.PaintVertexAlpha(Vector3(1, 1, 1), 2.0f, c.amount);
        EXPECT_EQ(Alphas(mesh), c.expected);
    }
    SetAlphas(mesh, {0.25f, 0.5f, 1.0f, 0.25f});
    EXPECT_EQ(mesh.GetAverageVertexAlpha(), 0.5f);
    EXPECT_EQ(mesh.GetVertexAlpha(4), 1.0f);
    EXPECT_EQ(mesh.GetVertexAlpha(-1), 1.0f);
}

TEST_F(D3DMeshTest, VertexAlphaWithoutTheStreamsItNeedsChangesNothing) {
    D3DMesh bare;
    EXPECT_EQ(bare.GetNumVerts(), 0);
    bare.CreateVertexAlphaBuffer();
    EXPECT_FALSE(bare.mbVertexAlphaSupport);
    EXPECT_FALSE(bare.mpVertexAlphaBuffer);
    EXPECT_EQ(bare.GetAverageVertexAlpha(), 0.0f);
    bare.PaintVertexAlpha(Vector3(), 1.0f, 1.0f);

    // Positions without alpha: painting does nothing, the average makes the stream first.
    D3DMesh positioned;
    SetPositions(positioned, {Vector3(), Vector3(1, 0, 0)});
    positioned.PaintVertexAlpha(Vector3(), 5.0f, -1.0f);
    EXPECT_FALSE(positioned.mpVertexAlphaBuffer);
    EXPECT_EQ(positioned.GetAverageVertexAlpha(), 1.0f);
    EXPECT_TRUE(positioned.mpVertexAlphaBuffer);

    // Counts larger than the data are held to the data.
    positioned.mpPositionBuffer->mNumVerts = 1000;
    positioned.mpVertexAlphaBuffer->mNumVerts = 1000;
    positioned.PaintVertexAlpha(Vector3(), 5.0f, -0.5f);
    EXPECT_EQ(positioned.GetVertexAlpha(999), 1.0f);
    EXPECT_NEAR(positioned.GetVertexAlpha(1), 1.0f - 0.5f * 0.64f, 1e-6f);

    // The deformed positions, when present, give the count.
    positioned.mpDeformedPositionBuffer.emplace().mNumVerts = 7;
    EXPECT_EQ(positioned.GetNumVerts(), 7);
}

class D3DMeshBonesTest : public D3DMeshTest {
protected:
    Handle<Skeleton> CacheSkeleton(const char* name, std::initializer_list<const char*> joints) {
        auto* skeleton = static_cast<Skeleton*>(GetMetaClassDescription<Skeleton>()->New());
        for (const char* joint : joints)
            skeleton->mEntries.AddNewElement()->mJointName = Symbol(joint);
        return mCache.AddCachedObject<Skeleton>(String(name), skeleton);
    }

    // Palette 0: hip, knee, a bone the skeleton lacks; palette 1: root.
    static D3DMesh RiggedMesh(bool rigid) {
        D3DMesh mesh;
        mesh.mName = "legs";
        DCArray<D3DMesh::PaletteEntry>& legs = *mesh.mBonePalettes.AddNewElement();
        for (const char* bone : {"hip", "knee", "ghost"})
            legs.AppendElement({Symbol(bone), 99});
        mesh.mBonePalettes.AddNewElement()->AppendElement({Symbol("root"), 99});
        const std::pair<std::int32_t, std::int32_t> sets[] = {{0, 1}, {1, 0}, {5, 0}, {0, 3}, {-1, 0}};
        for (const auto& [palette, matrix] : sets) {
            TriangleSet* set = mesh.mTriangleSets.AddNewElement();
            set->mBonePaletteIndex = palette;
            set->mBoneMatrixIndex = matrix;
        }
        if (rigid)
            mesh.mFlags.Set(D3DMesh::kRigidBones);
        return mesh;
    }

    static std::vector<std::int32_t> MatrixIndices(const D3DMesh& mesh) {
        std::vector<std::int32_t> indices;
        for (std::int32_t i = 0; i < mesh.mTriangleSets.GetSize(); ++i)
            indices.push_back(mesh.mTriangleSets[i].mBoneMatrixIndex);
        return indices;
    }
};

TEST_F(D3DMeshBonesTest, RigidSetsTakeTheJointOfTheirPaletteEntryAndOutOfRangeEntriesNone) {
    const Handle<Skeleton> skeleton = CacheSkeleton("body.skl", {"root", "spine", "hip", "knee"});
    D3DMesh mesh = RiggedMesh(true);
    mConsole.Clear();
    mesh.ResolveBoneIndices(skeleton);
    EXPECT_TRUE(mesh.mbBoneIndicesResolved);
    EXPECT_EQ(mesh.mBonePalettes[0][0].mSkeletonIndex, 2);
    EXPECT_EQ(mesh.mBonePalettes[0][1].mSkeletonIndex, 3);
    EXPECT_EQ(mesh.mBonePalettes[0][2].mSkeletonIndex, -1);
    EXPECT_EQ(mesh.mBonePalettes[1][0].mSkeletonIndex, 0);
    EXPECT_EQ(MatrixIndices(mesh), (std::vector<std::int32_t>{3, 0, -1, -1, -1}));
    ASSERT_EQ(mConsole.Lines().size(), 1u);
    EXPECT_THAT(mConsole.Lines()[0].text, HasSubstr("\"legs\": triangle set 2 names a bone palette entry"));

    // Resolved once: another skeleton changes nothing.
    const Handle<Skeleton> other = CacheSkeleton("other.skl", {"knee", "hip", "root"});
    mesh.ResolveBoneIndices(other);
    EXPECT_EQ(mesh.mBonePalettes[0][0].mSkeletonIndex, 2);
    EXPECT_EQ(MatrixIndices(mesh), (std::vector<std::int32_t>{3, 0, -1, -1, -1}));
}

TEST_F(D3DMeshBonesTest, SkinnedSetsKeepTheirMatrixIndicesAndAMissingSkeletonResolvesNothing) {
    const Handle<Skeleton> skeleton = CacheSkeleton("body.skl", {"root", "hip"});
    D3DMesh skinned = RiggedMesh(false);
    skinned.ResolveBoneIndices(skeleton);
    EXPECT_EQ(MatrixIndices(skinned), (std::vector<std::int32_t>{1, 0, 0, 3, 0}));
    EXPECT_EQ(skinned.mBonePalettes[0][0].mSkeletonIndex, 1);

    D3DMesh unresolved = RiggedMesh(true);
    mConsole.Clear();
    unresolved.ResolveBoneIndices(Handle<Skeleton>(String("missing.skl")));
    EXPECT_FALSE(unresolved.mbBoneIndicesResolved);
    EXPECT_EQ(unresolved.mBonePalettes[0][0].mSkeletonIndex, 99);
    EXPECT_EQ(MatrixIndices(unresolved), (std::vector<std::int32_t>{1, 0, 0, 3, 0}));
    EXPECT_THAT(mConsole.Lines(),
                Contains(Field(&ConsoleLine::text, HasSubstr("skeleton \"missing.skl\" cannot be had"))));
    // A later skeleton that loads still resolves them.
    unresolved.ResolveBoneIndices(skeleton);
    EXPECT_TRUE(unresolved.mbBoneIndicesResolved);
}

TEST_F(D3DMeshTest, RestSamplesAreCopiedOnWriteAndHeldToTheAnimatedVertexCount) {
    D3DMesh mesh;
    mesh.mAnimatedVertexCount = 3;
    const Vector3 data[] = {Vector3(1, 2, 3), Vector3(4, 5, 6)};
    ASSERT_TRUE(mesh.SetAnimatedVertexRestPositions(data, 2));
    Ptr<Z4VertexSampleDataBase> held = mesh.GetAnimatedVertexRestPositions();
    ASSERT_TRUE(held);
    ASSERT_EQ(held->mNumVerts, 3);
    EXPECT_EQ(held->GetVector(1), Vector3(4, 5, 6));
    EXPECT_EQ(held->GetVector(2), Vector3());

    // The block is shared now: writing gives the mesh a copy and leaves the other holder's.
    const Vector3 moved[] = {Vector3(7, 7, 7), Vector3(8, 8, 8), Vector3(9, 9, 9), Vector3(0, 0, 1)};
    ASSERT_TRUE(mesh.SetAnimatedVertexRestPositions(moved, 4));
    EXPECT_NE(mesh.GetAnimatedVertexRestPositions().Get(), held.Get());
    EXPECT_EQ(held->GetVector(0), Vector3(1, 2, 3));
    EXPECT_EQ(mesh.GetAnimatedVertexRestPositions()->mNumVerts, 3);
    EXPECT_EQ(mesh.GetAnimatedVertexRestPositions()->GetVector(2), Vector3(9, 9, 9));

    mesh.mAnimatedVertexCount = -4;
    ASSERT_TRUE(mesh.SetAnimatedVertexRestNormals(moved, 4));
    EXPECT_EQ(mesh.GetAnimatedVertexRestNormals()->mNumVerts, 0);
}

TEST_F(D3DMeshTest, CopiesOwnTheirBuffersAndOctreesAndShareTheRestSamples) {
    auto original = std::make_unique<D3DMesh>();
    SetPositions(*original, {Vector3(1, 2, 3), Vector3(4, 5, 6)});
    original->mpIndexBuffer.emplace().Create(3, Z4IndexBuffer::kFormat16);
    original->mAnimatedVertexCount = 1;
    const Vector3 rest[] = {Vector3(1, 1, 1)};
    ASSERT_TRUE(original->SetAnimatedVertexRestPositions(rest, 1));
    TriangleSet* set = original->mTriangleSets.AddNewElement();
    Octree_Triangles& octree = set->mpOctree.emplace();
    const std::uint16_t indices[] = {0, 1, 1};
    const Vector3 positions[] = {Vector3(), Vector3(1, 1, 1)};
    octree.SetSource(indices, 0, 3, positions, 2);
    ASSERT_TRUE(octree.Build());

    D3DMesh copy(*original);
    D3DMesh assigned;
    assigned = *original;
    for (D3DMesh* mesh : {&copy, &assigned}) {
        EXPECT_NE(mesh->mpPositionBuffer.get(), original->mpPositionBuffer.get());
        EXPECT_NE(mesh->mpIndexBuffer.get(), original->mpIndexBuffer.get());
        EXPECT_NE(mesh->mTriangleSets[0].mpOctree.get(), set->mpOctree.get());
        EXPECT_EQ(mesh->mpAnimatedVertexRestPositions.Get(), original->mpAnimatedVertexRestPositions.Get());
    }
    EXPECT_EQ(copy.mpAnimatedVertexRestPositions->mRefCount, 3);
    original.reset();
    for (D3DMesh* mesh : {&copy, &assigned}) {
        EXPECT_EQ(mesh->GetNumVerts(), 2);
        EXPECT_EQ(mesh->mpIndexBuffer->mNumIndicies, 3);
        EXPECT_EQ(mesh->mTriangleSets[0].mpOctree->GetRoot()->mpOwner, mesh->mTriangleSets[0].mpOctree.get());
    }
    copy.ReleaseBuffers();
    EXPECT_FALSE(copy.mpPositionBuffer);
    EXPECT_FALSE(copy.mpIndexBuffer);
    EXPECT_TRUE(assigned.mpPositionBuffer);
}

TEST_F(D3DMeshTest, TheCacheRecordGetsTheBuffersBytesOnlyWhenThereAreAny) {
    auto* bare = static_cast<D3DMesh*>(GetMetaClassDescription<D3DMesh>()->New());
    const Handle<D3DMesh> bareHandle = mCache.AddCachedObject<D3DMesh>("bare.d3dmesh", bare);
    EXPECT_EQ(bareHandle.GetObjectInfo()->GetVramSizeKB(), 0);
    EXPECT_EQ(bareHandle.GetObjectInfo()->GetHeapSizeKB(), 0);

    auto* mesh = static_cast<D3DMesh*>(GetMetaClassDescription<D3DMesh>()->New());
    SetPositions(*mesh, std::vector<Vector3>(2048));
    mesh->mpIndexBuffer.emplace().Create(512, Z4IndexBuffer::kFormat16);
    mesh->mTriangleSets.AddNewElement();
    mesh->mVertexAnimations.AddNewElement();
    EXPECT_EQ(mesh->GetDeviceBytes(), 2048u * 12u + 1024u);
    EXPECT_EQ(mesh->GetHeapBytes(), sizeof(D3DMesh) + sizeof(TriangleSet) + sizeof(D3DMesh::VertexAnimation) +
                                        sizeof(Z4IndexBuffer) + sizeof(Z4VertexBuffer));
    const Handle<D3DMesh> handle = mCache.AddCachedObject<D3DMesh>("body.d3dmesh", mesh);
    EXPECT_EQ(handle.GetObjectInfo()->GetVramSizeKB(), 25);
    EXPECT_GT(handle.GetObjectInfo()->GetHeapSizeKB(), 0);
}

TEST(D3DMeshLookups, FindVertexAnimationGivesTheFirstOfTheName) {
    D3DMesh mesh;
    for (const char* name : {"blink", "smile", "blink"})
        mesh.mVertexAnimations.AddNewElement()->mName = Symbol(name);
    EXPECT_EQ(mesh.FindVertexAnimation(Symbol("blink")), &mesh.mVertexAnimations[0]);
    EXPECT_EQ(mesh.FindVertexAnimation(Symbol("smile")), &mesh.mVertexAnimations[1]);
    EXPECT_EQ(mesh.FindVertexAnimation(Symbol("frown")), nullptr);

    mesh.mBoundingBox = BoundingBox(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    const Sphere sphere = mesh.GetBoundingSphere();
    EXPECT_EQ(sphere.mCenter, Vector3());
    EXPECT_NEAR(sphere.mRadius, std::sqrt(3.0f), 1e-6f);
}

TEST(D3DMeshRegistration, TheMeshListsItsStoredMembersInStreamOrder) {
    const std::vector<MemberInfo> mesh = MembersOf(GetMetaClassDescription<D3DMesh>());
    ASSERT_EQ(mesh.size(), 29u);
    EXPECT_EQ(mesh[0].mName, "mName");
    EXPECT_EQ(mesh[4].mName, "mTriangleSets");
    EXPECT_EQ(mesh[16].mName, "mFlags");
    EXPECT_EQ(mesh[28].mName, "mToolAnimatedVertexGroupEntries");

    const std::vector<MemberInfo> set = MembersOf(GetMetaClassDescription<TriangleSet>());
    ASSERT_EQ(set.size(), 60u);
    EXPECT_EQ(set[0].mName, "mVertexShaderName");
    EXPECT_EQ(set[11].mName, "mBoundingSphere");
    EXPECT_EQ(set[14].mName, "mhDiffuseMap");
    EXPECT_EQ(set[48].mName, "mAlphaMode");
    EXPECT_EQ(set[56].mName, "mbHasOctree");
    EXPECT_EQ(set[59].mName, "mToonSphericalNormalBoneName");
}

TEST(D3DMeshRegistration, ATriangleSetsMembersReadBackThroughTheDefaultWalk) {
    TriangleSet set;
    set.mLightingGroup = Symbol("hall");
    set.mBoundingSphere = Sphere(Vector3(1, 2, 3), 4.0f);
    set.mAlphaMode = 1;
    set.mToonOffset = Vector2(0.5f, -0.5f);
    set.mTriStrips.AddElement(0, nullptr, nullptr, nullptr);
    set.mToonSphericalNormalBoneName = "head";
    set.mUVScreenSpaceZoom = false;
    ObjectStreams streams;
    const ObjectStreams::Written written = streams.Write(set);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);
    TriangleSet read;
    ASSERT_EQ(streams.ReadBack(read, written).mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mLightingGroup, Symbol("hall"));
    EXPECT_EQ(read.mBoundingSphere.mCenter, Vector3(1, 2, 3));
    EXPECT_EQ(read.mBoundingSphere.mRadius, 4.0f);
    EXPECT_EQ(read.mAlphaMode, 1);
    EXPECT_EQ(read.mToonOffset, Vector2(0.5f, -0.5f));
    EXPECT_EQ(read.mTriStrips.GetSize(), 1);
    EXPECT_EQ(read.mToonSphericalNormalBoneName, String("head"));
    EXPECT_FALSE(read.mUVScreenSpaceZoom);
}

} // namespace
