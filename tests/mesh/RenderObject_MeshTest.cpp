// The mesh render object: the renderable module, the mesh change and the agent's keys.
#include "mesh/RenderObject_Mesh.h"

#include "RenderObjectMeshFixture.h"
#include "mesh/MeshHooks.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "scene/Scene.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ModuleKeyChecks.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

TEST(RenderObject_MeshDescription, TheStoredMembersFollowTheRenderObjectBaseInStreamOrder) {
    MetaClassDescription* description = GetMetaClassDescription<RenderObject_Mesh>();
    const std::vector<MemberInfo> members = MembersOf(description);
    ASSERT_FALSE(members.empty());
    EXPECT_EQ(members.front(),
              (MemberInfo{"Baseclass_RenderObjectInterface", "RenderObjectInterface", kMetaMemberBaseClass}));
    EXPECT_EQ(MemberNames(description), (std::vector<std::string>{"Baseclass_RenderObjectInterface",
                                                                  "mbDraw",
                                                                  "mbCameraFacing",
                                                                  "mCamFacingType",
                                                                  "mbZTest",
                                                                  "mbZWrite",
                                                                  "mbZWriteAlpha",
                                                                  "mbZ3DAlpha",
                                                                  "mZFunc",
                                                                  "mbColorWrite",
                                                                  "mbCulling",
                                                                  "mbShowNormals",
                                                                  "mbShowTangents",
                                                                  "mbShowBounds",
                                                                  "mObjectScale",
                                                                  "mAxisScale",
                                                                  "mhD3DMesh",
                                                                  "mSharedSkeletonAgentName",
                                                                  "mbShareSkeleton",
                                                                  "mRenderMeshID",
                                                                  "mTextureInstances",
                                                                  "mbPreparedToDraw",
                                                                  "mLightMapTextureInstances",
                                                                  "mbCastShadows",
                                                                  "mbReceiveShadowsNew",
                                                                  "mbCast2DShadows",
                                                                  "mRecShadowsIntensity",
                                                                  "mbConstantAlpha",
                                                                  "mAlphaStreamValue",
                                                                  "mbForceAsAlpha",
                                                                  "mbHasGlow",
                                                                  "mbHasAlpha"}));
    // The registry makes no mesh object: only the attach step does.
    EXPECT_EQ(description->New(), nullptr);
}

// The list of what each key drives names exactly the module file's keys, each once.
TEST_F(RenderObject_MeshTest, TheKeyHandOversNameEachKeyOfTheModuleFileOnce) {
    Set<Symbol> keys;
    Of(mModuleFile).GetKeys(keys, false);
    Set<Symbol> listed;
    for (const RenderObject_Mesh::KeyHandOver& key : RenderObject_Mesh::GetKeyHandOvers()) {
        EXPECT_TRUE(listed.insert(Symbol(key.mpKey)).second) << key.mpKey << " is listed twice";
        EXPECT_EQ(keys.count(Symbol(key.mpKey)), 1u) << key.mpKey << " is not a key of the module file";
    }
    EXPECT_EQ(listed.size(), keys.size());
}

TEST_F(RenderObject_MeshTest, OnlyAgentsInheritingTheModuleFileGetAMeshObjectInTheirSceneList) {
    RenderObject_Mesh* object = MakeObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(MakeObject("Wall", mPlainClass), nullptr);
    EXPECT_EQ(object->GetScene(), mRoom);
    EXPECT_EQ(mRoom->GetRenderObjects().GetHead(), object);
    EXPECT_EQ(mRoom->GetRenderObjects().GetCount(), 1);
    // The module keys were applied at once: the file's fog planes replace the built-in ones.
    EXPECT_EQ(object->mFogNearPlane, 1.0f);
    EXPECT_EQ(object->mFogFarPlane, 20.0f);
    EXPECT_EQ(object->mZFunc.mZTestType, 4);
}

TEST_F(RenderObject_MeshTest, SetMeshBuildsOneInstancePerSetAndTextureNameInTheMeshOrder) {
    CacheTexture("wall.d3dtx");
    CacheMesh("room.d3dmesh", {"wall.d3dtx", "floor.d3dtx", "roof.d3dtx"}, {"wall_lm.d3dtx", "floor_lm.d3dtx"},
              {{}, {}, {}, {}});
    RenderObject_Mesh* object = MakeObject();
    ASSERT_NE(object, nullptr);
    SetKey(object, "D3D Mesh", Handle<D3DMesh>(String("room.d3dmesh")));

    EXPECT_EQ(Names(object->mTextureInstances),
              (std::vector<std::string>{"wall.d3dtx=wall.d3dtx", "floor.d3dtx=floor.d3dtx", "roof.d3dtx=roof.d3dtx"}));
    EXPECT_EQ(Names(object->mLightMapTextureInstances),
              (std::vector<std::string>{"wall_lm.d3dtx=wall_lm.d3dtx", "floor_lm.d3dtx=floor_lm.d3dtx"}));
    EXPECT_EQ(object->mTriangleSetInstances.GetSize(), 4);
    EXPECT_EQ(object->mTextureInstances[1].mNameSymbol, Symbol("FLOOR.d3dtx"));
    EXPECT_EQ(object->mTextureInstances[1].mLightGroup, Symbol("default"));
    EXPECT_EQ(object->FindTextureInstance(Symbol("roof.d3dtx")), &object->mTextureInstances[2]);
    EXPECT_EQ(object->FindTextureInstance(Symbol("wall_lm.d3dtx")), nullptr);
    EXPECT_EQ(object->mBoundingBox.mMax, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(object->GetBoundingSphere().mRadius, object->mhD3DMesh.GetObject()->GetBoundingSphere().mRadius);

    // The same mesh again keeps the instances as they are.
    object->mTextureInstances[0].mMoveU = 0.25f;
    object->mTextureInstances[0].mbHidden = true;
    object->mbMaterialDirty = false;
    object->SetMesh(Handle<D3DMesh>(String("room.d3dmesh")));
    EXPECT_EQ(object->mTextureInstances[0].mMoveU, 0.25f);
    EXPECT_TRUE(object->mTextureInstances[0].mbHidden);
    EXPECT_FALSE(object->mbMaterialDirty);

    // Another mesh rebuilds them; a mesh nothing holds leaves every array empty.
    CacheMesh("crate.d3dmesh", {"crate.d3dtx"}, {});
    SetKey(object, "D3D Mesh", Handle<D3DMesh>(String("crate.d3dmesh")));
    EXPECT_EQ(Names(object->mTextureInstances), (std::vector<std::string>{"crate.d3dtx=crate.d3dtx"}));
    EXPECT_EQ(object->mTextureInstances[0].mMoveU, 0.0f);
    EXPECT_TRUE(object->mLightMapTextureInstances.IsEmpty());
    EXPECT_TRUE(object->mbMaterialDirty);
    SetKey(object, "D3D Mesh", Handle<D3DMesh>(String("missing.d3dmesh")));
    EXPECT_TRUE(object->mTextureInstances.IsEmpty());
    EXPECT_TRUE(object->mTriangleSetInstances.IsEmpty());
    EXPECT_TRUE(object->mVertexAnimationInstances.IsEmpty());
}

TEST_F(RenderObject_MeshTest, TheMeshChangeDerivesGlowAlphaLightingAndTheAverageAmbientColour) {
    using TS = D3DMesh::TriangleSet;
    const struct {
        const char* mWhat;
        std::vector<MeshSetSpec> mSets;
        bool mbHasAlpha;
        bool mbHasGlow;
        bool mbSelfIlluminated;
        Color mAmbient;
    } cases[] = {
        {"opaque and alpha-tested sets",
         {{TS::eBlendNormal}, {TS::eBlendAlphaTest}},
         false,
         false,
         false,
         {0, 0, 0, 1}},
        {"one blended set", {{TS::eBlendNormal}, {TS::eBlendAlpha}}, true, false, false, {0, 0, 0, 1}},
        {"glow and self-illumination",
         {{TS::eBlendNormal, 0.5f, false, {0.2f, 0.4f, 0.6f, 1.0f}},
          {TS::eBlendInvAlphaTest, 0.0f, true, {0.4f, 0.0f, 0.2f, 1.0f}}},
         true,
         true,
         true,
         {0.3f, 0.2f, 0.4f, 1.0f}},
        // No sets: no average to take, the colour stays opaque black.
        {"no triangle sets", {}, false, false, false, {0, 0, 0, 1}},
    };
    RenderObject_Mesh* object = MakeObject();
    ASSERT_NE(object, nullptr);
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        const std::string name = "case" + std::to_string(index++) + ".d3dmesh";
        CacheMesh(name.c_str(), {}, {}, c.mSets);
        SetKey(object, "D3D Mesh", Handle<D3DMesh>(String(name.c_str())));
        EXPECT_EQ(object->mbHasAlpha, c.mbHasAlpha);
        EXPECT_EQ(object->mbHasGlow, c.mbHasGlow);
        EXPECT_EQ(object->mbSelfIlluminated, c.mbSelfIlluminated);
        EXPECT_FLOAT_EQ(object->mAmbientColor.r, c.mAmbient.r);
        EXPECT_FLOAT_EQ(object->mAmbientColor.g, c.mAmbient.g);
        EXPECT_FLOAT_EQ(object->mAmbientColor.b, c.mAmbient.b);
        EXPECT_FLOAT_EQ(object->mAmbientColor.a, c.mAmbient.a);
        ASSERT_EQ(object->mTriangleSetInstances.GetSize(), static_cast<int>(c.mSets.size()));
        for (std::size_t i = 0; i < c.mSets.size(); ++i)
            EXPECT_EQ(object->mTriangleSetInstances[static_cast<int>(i)].mAlphaMode, c.mSets[i].mAlphaMode);
        EXPECT_EQ(object->mLightingGroup, Symbol("default"));
    }
}

TEST_F(RenderObject_MeshTest, EachBoundKeySetsItsField) {
    CacheMesh("box.d3dmesh", {}, {});
    RenderObject_Mesh* object = MakeObject();
    ASSERT_NE(object, nullptr);
    using Apply = std::function<void(RenderObject_Mesh*)>;
    using Check = std::function<bool(const RenderObject_Mesh*)>;
    const auto set = [](const char* key, auto value) -> Apply {
        return [key, value](RenderObject_Mesh* o) { SetKey(o, key, value); };
    };
    CameraFacingTypes facing;
    facing.mCameraFacingType = 1;
    ZTestFunction always;
    always.mZTestType = 8;
    const struct {
        Apply mSet;
        Check mCheck;
    } cases[] = {
        {set("Camera Facing", true), [](auto o) { return o->mbCameraFacing; }},
        {set("Camera Facing Type", facing), [](auto o) { return o->mCamFacingType.mCameraFacingType == 1; }},
        {set("Render Global Scale", 2.5f), [](auto o) { return o->GetObjectScale() == 2.5f; }},
        {set("Render Axis Scale", Vector3(1.0f, -1.0f, 2.0f)),
         [](auto o) { return o->GetAxisScale() == Vector3(1.0f, -1.0f, 2.0f); }},
        {set("Render Layer", 3), [](auto o) { return o->GetRenderLayer() == 3; }},
        {set("Render Depth Test", false), [](auto o) { return !o->mbZTest; }},
        {set("Render Depth Write Alpha", true), [](auto o) { return o->mbZWriteAlpha; }},
        {set("Render 3D Alpha", true), [](auto o) { return o->mbZ3DAlpha; }},
        {set("Render Color Write", false), [](auto o) { return !o->mbColorWrite; }},
        {set("Render Depth Test Function", always), [](auto o) { return o->mZFunc.mZTestType == 8; }},
        {set("Render Share Skeleton With Agent", String("Hero")),
         [](auto o) { return o->mbShareSkeleton && o->mSharedSkeletonAgentName == "Hero"; }},
        {set("Render Share Skeleton With Agent", String()),
         [](auto o) { return !o->mbShareSkeleton && o->mSharedSkeletonAgentName.empty(); }},
        {set("Render Cull", false), [](auto o) { return !o->mbCulling && !o->IsCullable(); }},
        {set("Cast Shadow", true), [](auto o) { return o->mbCastShadows; }},
        {set("Receive Shadows", false), [](auto o) { return !o->mbReceiveShadowsNew; }},
        {set("Cast 2D Shadow", true), [](auto o) { return o->mbCast2DShadows; }},
        {set("Render FX Cartoon", true), [](auto o) { return o->mbFXCartoon; }},
        // Force as alpha forces depth writes on; switching it off leaves them on.
        {[](RenderObject_Mesh* o) {
             SetKey(o, "Render Depth Write", false);
             SetKey(o, "Render Force As Alpha", true);
         },
         [](auto o) { return o->mbForceAsAlpha && o->mbZWrite; }},
        {set("Render Force As Alpha", false), [](auto o) { return !o->mbForceAsAlpha && o->mbZWrite; }},
        {set("Render Depth Write", false), [](auto o) { return !o->mbZWrite; }},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        c.mSet(object);
        EXPECT_TRUE(c.mCheck(object));
    }
    // The render layer moved the object in its scene's list.
    EXPECT_EQ(mRoom->GetRenderObjects().GetHead()->GetRenderLayer(), 3);
}

TEST_F(RenderObject_MeshTest, MaterialKeysMarkTheMaterialDirtyOnlyWhenTheValueChanges) {
    RenderObject_Mesh* object = MakeObject();
    ASSERT_NE(object, nullptr);
    using Apply = std::function<void(RenderObject_Mesh*)>;
    const auto set = [](const char* key, auto value) -> Apply {
        return [key, value](RenderObject_Mesh* o) { SetKey(o, key, value); };
    };
    const struct {
        const char* mWhat;
        Apply mSet;
        bool mbDirty;
    } cases[] = {
        {"near plane unchanged", set("Fog Mesh Near Plane", 1.0f), false},
        {"near plane", set("Fog Mesh Near Plane", 4.0f), true},
        {"far plane unchanged", set("Fog Mesh Far Plane", 20.0f), false},
        {"far plane", set("Fog Mesh Far Plane", 50.0f), true},
        {"fog colour unchanged", set("Fog Mesh Color", Color(1.0f, 1.0f, 1.0f, 1.0f)), false},
        {"fog colour alpha", set("Fog Mesh Color", Color(1.0f, 1.0f, 1.0f, 0.5f)), true},
        {"fog enabled", set("Fog Mesh Enabled", true), true},
        {"fog enabled unchanged", set("Fog Mesh Enabled", true), false},
        {"fog override", set("Fog Override settings", true), true},
        {"shadow intensity unchanged", set("Receive Shadow Intensity", 1.0f), false},
        {"shadow intensity", set("Receive Shadow Intensity", 0.25f), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        object->mbMaterialDirty = false;
        c.mSet(object);
        EXPECT_EQ(object->mbMaterialDirty, c.mbDirty);
    }
    EXPECT_EQ(object->mFogNearPlane, 4.0f);
    EXPECT_EQ(object->mFogFarPlane, 50.0f);
    EXPECT_EQ(object->mFogColor.a, 0.5f);
    EXPECT_TRUE(object->mbFogEnabled);
    EXPECT_TRUE(object->mbFogOverride);
    EXPECT_EQ(object->mRecShadowsIntensity, 0.25f);
    object->mbMaterialDirty = false;
    object->Invalidate();
    EXPECT_TRUE(object->mbMaterialDirty);
}

TEST_F(RenderObject_MeshTest, ConstantAlphaWaitsForAMeshBeforeStoringItsValue) {
    RenderObject_Mesh* object = MakeObject();
    ASSERT_NE(object, nullptr);
    SetKey(object, "Render Depth Write", false);

    SetKey(object, "Render Constant Alpha", 0.5f);
    EXPECT_TRUE(object->mbConstantAlpha);
    EXPECT_EQ(object->mAlphaStreamValue, -1.0f);
    EXPECT_FALSE(object->mbZWrite);
    SetKey(object, "Render Constant Alpha", -1.0f);
    EXPECT_FALSE(object->mbConstantAlpha);
    EXPECT_EQ(object->mAlphaStreamValue, -1.0f);

    CacheMesh("glass.d3dmesh", {}, {});
    SetKey(object, "D3D Mesh", Handle<D3DMesh>(String("glass.d3dmesh")));
    SetKey(object, "Render Constant Alpha", 0.5f);
    EXPECT_TRUE(object->mbConstantAlpha);
    EXPECT_EQ(object->mAlphaStreamValue, 0.5f);
    EXPECT_TRUE(object->mbZWrite);
    SetKey(object, "Render Constant Alpha", -0.001f);
    EXPECT_FALSE(object->mbConstantAlpha);
    EXPECT_EQ(object->mAlphaStreamValue, -1.0f);
}

TEST_F(RenderObject_MeshTest, TextureOverridesApplyOncePreparedAndResetWhatTheMapNoLongerNames) {
    CacheTexture("wall.d3dtx");
    CacheTexture("floor.d3dtx");
    CacheTexture("brick.d3dtx");
    CacheMesh("room.d3dmesh", {"wall.d3dtx", "floor.d3dtx", "roof.d3dtx"}, {});
    RenderObject_Mesh* object = MakeObject();
    ASSERT_NE(object, nullptr);
    SetKey(object, "D3D Mesh", Handle<D3DMesh>(String("room.d3dmesh")));

    Map<String, String> overrides;
    overrides[String("WALL.d3dtx")] = String("brick.d3dtx");
    overrides[String("floor.d3dtx")] = String();
    overrides[String("roof.d3dtx")] = String("nowhere.d3dtx"); // cannot be had: left alone
    overrides[String("window.d3dtx")] = String("brick.d3dtx"); // no such instance
    SetKey(object, "Render Texture Overrides", overrides);
    // Not prepared yet: nothing changes.
    EXPECT_EQ(Names(object->mTextureInstances),
              (std::vector<std::string>{"wall.d3dtx=wall.d3dtx", "floor.d3dtx=floor.d3dtx", "roof.d3dtx=roof.d3dtx"}));

    object->PrepareToDraw();
    ASSERT_TRUE(object->IsPreparedToDraw());
    EXPECT_EQ(Names(object->mTextureInstances),
              (std::vector<std::string>{"wall.d3dtx=brick.d3dtx", "floor.d3dtx=floor.d3dtx hidden",
                                        "roof.d3dtx=roof.d3dtx"}));

    // A script's override survives a map without it; the other entries are reset.
    object->mTextureInstances[0].mbOverridden = true;
    overrides.erase(String("floor.d3dtx"));
    overrides.erase(String("WALL.d3dtx"));
    SetKey(object, "Render Texture Overrides", overrides);
    EXPECT_EQ(Names(object->mTextureInstances),
              (std::vector<std::string>{"wall.d3dtx=brick.d3dtx", "floor.d3dtx=floor.d3dtx", "roof.d3dtx=roof.d3dtx"}));
}

TEST_F(RenderObject_MeshTest, LightMapOverridesMatchTheTextureInUseIgnoringCase) {
    CacheTexture("day.d3dtx");
    CacheTexture("night.d3dtx");
    CacheTexture("dawn.d3dtx");
    CacheMesh("room.d3dmesh", {}, {"base.d3dtx", "other.d3dtx"});
    RenderObject_Mesh* object = MakeObject();
    ASSERT_NE(object, nullptr);
    SetKey(object, "D3D Mesh", Handle<D3DMesh>(String("room.d3dmesh")));
    object->PrepareToDraw();

    const struct {
        const char* mWhat;
        std::vector<std::pair<const char*, const char*>> mMap;
        std::vector<std::string> mExpected;
    } cases[] = {
        {"replaced", {{"BASE.d3dtx", "day.d3dtx"}}, {"base.d3dtx=day.d3dtx", "other.d3dtx=other.d3dtx"}},
        // The reset comes first, so the replacement's name no longer matches.
        {"by the replacement's name after a reset",
         {{"day.d3dtx", "night.d3dtx"}},
         {"base.d3dtx=base.d3dtx", "other.d3dtx=other.d3dtx"}},
        // Entries apply in key order: a later one finds the light map an earlier one replaced.
        {"chained in one map",
         {{"base.d3dtx", "day.d3dtx"}, {"day.d3dtx", "night.d3dtx"}},
         {"base.d3dtx=night.d3dtx", "other.d3dtx=other.d3dtx"}},
        {"hidden", {{"other.d3dtx", ""}}, {"base.d3dtx=base.d3dtx", "other.d3dtx=other.d3dtx hidden"}},
        {"missing replacement", {{"base.d3dtx", "gone.d3dtx"}}, {"base.d3dtx=base.d3dtx", "other.d3dtx=other.d3dtx"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        Map<String, String> map;
        for (const auto& [key, value] : c.mMap)
            map[String(key)] = String(value);
        SetKey(object, "Render LightMap Overrides", map);
        EXPECT_EQ(Names(object->mLightMapTextureInstances), c.mExpected);
    }

    // A script-overridden instance is not reset, so an entry can follow its replacement.
    Map<String, String> map;
    map[String("base.d3dtx")] = String("day.d3dtx");
    SetKey(object, "Render LightMap Overrides", map);
    object->mLightMapTextureInstances[0].mbOverridden = true;
    map.clear();
    map[String("DAY.d3dtx")] = String("dawn.d3dtx");
    SetKey(object, "Render LightMap Overrides", map);
    EXPECT_EQ(Names(object->mLightMapTextureInstances),
              (std::vector<std::string>{"base.d3dtx=dawn.d3dtx", "other.d3dtx=other.d3dtx"}));
    EXPECT_FALSE(object->mLightMapTextureInstances[0].mbOverridden);
}

TEST_F(RenderObject_MeshTest, LightingGroupsTryEveryEntryUnderSimpleLightsAndSayWhenNoneFits) {
    const struct {
        const char* mWhat;
        bool mbSimpleLights;
        std::vector<std::pair<const char*, const char*>> mMap;
        std::vector<const char*> mInstanceGroups; // wall, floor
        const char* mObjectGroup;                 // null: one of the map's values
        bool mbComplains;
    } cases[] = {
        {"empty map", true, {}, {"default", "default"}, "default", false},
        {"one group each", false, {{"wall.d3dtx", "sun"}, {"floor.d3dtx", "lamp"}}, {"sun", "lamp"}, nullptr, false},
        {"a shared group is found whatever its place",
         true,
         {{"wall.d3dtx", "lamp"}, {"floor.d3dtx", "lamp"}, {"zz.d3dtx", "sun"}, {"aa.d3dtx", "moon"}},
         {"lamp", "lamp"},
         "lamp",
         false},
        {"no group fits", true, {{"wall.d3dtx", "sun"}, {"floor.d3dtx", "lamp"}}, {"sun", "lamp"}, nullptr, true},
        {"an unnamed texture stays in the default group",
         true,
         {{"wall.d3dtx", "sun"}},
         {"sun", "default"},
         "sun",
         true},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        const std::string name = "lit" + std::to_string(index) + ".d3dmesh";
        CacheMesh(name.c_str(), {"wall.d3dtx", "floor.d3dtx"}, {}, {{}}, c.mbSimpleLights);
        RenderObject_Mesh* object = MakeObject(("Lit" + std::to_string(index++)).c_str(), mBoxClass);
        ASSERT_NE(object, nullptr);
        SetKey(object, "D3D Mesh", Handle<D3DMesh>(String(name.c_str())));
        object->PrepareToDraw();
        mConsole.Clear();
        Map<Symbol, Symbol> map;
        for (const auto& [key, value] : c.mMap)
            map[Symbol(key)] = Symbol(value);
        SetKey(object, "Render Lighting Groups", map);
        EXPECT_EQ(object->mTextureInstances[0].mLightGroup, Symbol(c.mInstanceGroups[0]));
        EXPECT_EQ(object->mTextureInstances[1].mLightGroup, Symbol(c.mInstanceGroups[1]));
        if (c.mObjectGroup != nullptr) {
            EXPECT_EQ(object->mLightingGroup, Symbol(c.mObjectGroup));
        } else {
            bool isMapValue = false;
            for (const auto& [key, value] : map)
                isMapValue = isMapValue || value == object->mLightingGroup;
            EXPECT_TRUE(isMapValue);
        }
        const std::string line = " **** " + name + " won't work with simple lights\n";
        EXPECT_EQ(mConsole.HasLine(0, line.c_str()), c.mbComplains) << mConsole.Echo();
        Map<Symbol, Symbol> collected;
        object->CollectLightGroups(collected);
        EXPECT_EQ(collected.size(), 2u);
        EXPECT_EQ(collected[Symbol("floor.d3dtx")], Symbol(c.mInstanceGroups[1]));
    }
}

TEST_F(RenderObject_MeshTest, PreparationReportsTexturesThatFailAndEndsWithAReloadedMesh) {
    CacheTexture("wall.d3dtx");
    const Handle<D3DMesh> mesh = CacheMesh("room.d3dmesh", {}, {}, {{}, {}});
    D3DMesh* loaded = mesh.GetObject();
    loaded->mTriangleSets[0].mhDiffuseMap = Handle<Z4Texture>(String("wall.d3dtx"));
    loaded->mTriangleSets[1].mhBumpMap = Handle<Z4Texture>(String("lost.d3dtx"));
    loaded->mAnimatedVertexCount = 5;
    loaded->mRenderID = 7;
    RenderObject_Mesh* object = MakeObject();
    ASSERT_NE(object, nullptr);
    SetKey(object, "D3D Mesh", mesh);
    mConsole.Clear();

    object->Prepare();
    EXPECT_TRUE(object->IsPreparedToDraw());
    EXPECT_EQ(object->mpMesh, loaded);
    EXPECT_EQ(object->mRenderMeshID, 7);
    EXPECT_TRUE(mConsole.HasLine(0, "Mesh: \"room.d3dmesh\" failed to load bump map \"lost.d3dtx\".\n"))
        << mConsole.Echo();
    ASSERT_NE(object->mpAnimatedPositions, nullptr);
    ASSERT_NE(object->mpAnimatedNormals, nullptr);
    EXPECT_EQ(object->mpAnimatedPositions->mNumVerts, 5);
    EXPECT_EQ(object->mpAnimatedNormals->mVertSize, 12);

    // A new render id (the mesh was reloaded) asks for preparation again.
    loaded->mRenderID = 8;
    EXPECT_FALSE(object->IsPreparedToDraw());
    object->PrepareToDraw();
    EXPECT_EQ(object->mRenderMeshID, 8);

    // A mesh change drops the preparation and the animated buffers.
    SetKey(object, "D3D Mesh", Handle<D3DMesh>());
    EXPECT_FALSE(object->IsPreparedToDraw());
    EXPECT_EQ(object->mpAnimatedPositions, nullptr);
}

TEST_F(RenderObject_MeshTest, ADeletedObjectLeavesNoCallbackOnTheAgentsKeys) {
    CacheMesh("box.d3dmesh", {"wall.d3dtx"}, {});
    RenderObject_Mesh* object = MakeObject();
    ASSERT_NE(object, nullptr);
    Agent* agent = object->GetAgent();
    SetKey(object, "D3D Mesh", Handle<D3DMesh>(String("box.d3dmesh")));
    agent->GetNode()->RemoveObjData<RenderObject_Mesh>(Symbol());
    EXPECT_EQ(mRoom->GetRenderObjects().GetCount(), 0);
    // A key change after the object went reaches nothing.
    agent->GetRuntimeProperties()->SetKeyValue(Symbol("Render Layer"), 4, true);
    agent->GetRuntimeProperties()->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(), true);
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(agent->GetNode()->GetObjData<RenderObject_Mesh>(Symbol(), false), nullptr);
}

namespace {

// The module file written into a game data folder on disk and read back.
class RenderObject_MeshModuleFileTest : public PropertySetTest {
protected:
    void Mount() {
        mpData = std::make_unique<DirectoryWin32>(String((mFolder.Path() + "/").c_str()), true);
        mFileSystem.SetDirectory(FileSysBase::kRootGameData, mpData.get());
        mFileSystem.AddDirectory(mpData.get(), true);
    }
    std::unique_ptr<PropertySet> ReadBack() {
        auto set = std::make_unique<PropertySet>();
        MetaStream stream;
        if (!stream.Open(String((mFolder.Path() + "/Properties/Modules/module_renderable.prop").c_str()),
                         MetaStream::eModeRead))
            return nullptr;
        if (Meta::PerformSerialize(set.get(), GetMetaClassDescription<PropertySet>(), nullptr, stream) == eMetaOp_Fail)
            return nullptr;
        return set;
    }

    TestTempFolder mFolder;
    FileSysBase mFileSystem;
    std::unique_ptr<DirectoryWin32> mpData;
};

} // namespace

TEST_F(RenderObject_MeshModuleFileTest, TheFileHoldsExactlyTheModuleKeysAtTheirDefaults) {
    Mount();
    ASSERT_TRUE(RenderObject_Mesh::WriteModuleProperties()) << mConsole.Echo();
    std::unique_ptr<PropertySet> set = ReadBack();
    ASSERT_NE(set, nullptr);
    const auto emptyText = [](const String& value) { return value.empty(); };
    const KeyCheck checks[] = {
        KeyIs<Handle<D3DMesh>>("D3D Mesh", [](const Handle<D3DMesh>& h) { return h.IsEmpty(); }),
        KeyEquals("Camera Facing", false),
        KeyIs<CameraFacingTypes>("Camera Facing Type",
                                 [](const CameraFacingTypes& v) { return v.mCameraFacingType == 0; }),
        KeyEquals("Render Global Scale", 1.0f),
        KeyEquals("Render Axis Scale", Vector3(1.0f, 1.0f, 1.0f)),
        KeyEquals("Render Layer", 0),
        KeyEquals("Render Depth Test", true),
        KeyEquals("Render Depth Write", true),
        KeyEquals("Render Depth Write Alpha", false),
        KeyEquals("Render 3D Alpha", false),
        KeyIs<String>("Render Vertex Shader", emptyText),
        KeyIs<String>("Render Pixel Shader", emptyText),
        KeyIs<Map<String, String>>("Render Texture Overrides", [](const auto& m) { return m.empty(); }),
        KeyIs<Map<String, String>>("Render LightMap Overrides", [](const auto& m) { return m.empty(); }),
        KeyIs<Map<Symbol, Symbol>>("Render Lighting Groups", [](const auto& m) { return m.empty(); }),
        KeyEquals("Render Constant Alpha", -1.0f),
        KeyEquals("Render Color Write", true),
        KeyEquals("Render Force As Alpha", false),
        KeyEquals("Render Receive Shadows Intensity", false),
        KeyIs<ZTestFunction>("Render Depth Test Function", [](const ZTestFunction& v) { return v.mZTestType == 4; }),
        KeyIs<String>("Render Share Skeleton With Agent", emptyText),
        KeyEquals("Render Cull", true),
        KeyEquals("Cast Shadow", false),
        KeyEquals("Receive Shadows", true),
        KeyEquals("Receive Shadow Intensity", 1.0f),
        KeyEquals("Fog Override settings", false),
        KeyEquals("Fog Mesh Enabled", false),
        KeyIs<Color>("Fog Mesh Color",
                     [](const Color& c) { return c.r == 1.0f && c.g == 1.0f && c.b == 1.0f && c.a == 1.0f; }),
        KeyEquals("Fog Mesh Near Plane", 1.0f),
        KeyEquals("Fog Mesh Far Plane", 20.0f),
        KeyEquals("Cast 2D Shadow", false),
        KeyEquals("Render FX Cartoon", false),
    };
    ExpectExactlyTheseKeys(*set, checks);
    const auto permissions =
        std::filesystem::status(mFolder / "Properties/Modules/module_renderable.prop").permissions();
    EXPECT_EQ(permissions & std::filesystem::perms::owner_write, std::filesystem::perms::none);
}

TEST_F(RenderObject_MeshModuleFileTest, WithoutAGameDataFolderTheWriteFailsWithOneLine) {
    EXPECT_FALSE(RenderObject_Mesh::WriteModuleProperties());
    EXPECT_TRUE(mConsole.HasLine(0, "Error: there is no game data folder to hold \"module_renderable.prop\"\n"))
        << mConsole.Echo();
}
