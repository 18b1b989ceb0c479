// The light and shader family called from scripts: lighting groups of lights and meshes, texture
// parameters and swaps, light-map sequences, painted vertex alpha and outline colours.
#include "ScriptMeshFixture.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "mesh/MeshKeyCallbacks.h"
#include "resources/DirectoryWin32.h"
#include "resources/FileSysBase.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class ScriptShaderTest : public ScriptMeshTest {
protected:
    ScriptShaderTest() {
        for (const char* name : {"wall.d3dtx", "floor.d3dtx", "new.d3dtx", "lm_000.d3dtx", "lm_001.d3dtx",
                                 "ov_000.d3dtx", "ov_001.d3dtx", "ov_002.d3dtx"})
            CacheTexture(name);
        mMesh = CacheMesh("crate.d3dmesh", {"wall.d3dtx", "floor.d3dtx", "wall.d3dtx"},
                          {"lm_000.d3dtx", "lm_001.d3dtx", "lm_000.d3dtx"});
        mpBox = MeshAgent("box", mMesh);
        EXPECT_EQ(Run("plain = AgentCreate('plain', 'a.prop')"), "");
        mpConsole->Clear();
    }

    Agent* Box() { return mpBox->GetAgent(); }
    PropertySet* SceneProps(Agent* agent) { return agent->GetSceneProperties().GetObject(); }

    std::vector<std::string> LightGroups(Agent* agent) {
        std::vector<std::string> names;
        if (const Set<String>* groups = SceneProps(agent)->GetKeyValuePtr<Set<String>>(Symbol("Light Groups"), false))
            for (const String& name : *groups)
                names.push_back(name.c_str());
        return names;
    }

    std::vector<std::string> Textures(const DCArray<RenderObject_Mesh::TextureInstance>& instances) {
        std::vector<std::string> names;
        for (const RenderObject_Mesh::TextureInstance& instance : instances)
            names.push_back(std::string(instance.mhTexture.GetObjectName().c_str()) +
                            (instance.mbOverridden ? "*" : "") + (instance.mbHidden ? " hidden" : ""));
        return names;
    }

    Handle<D3DMesh> mMesh;
    RenderObject_Mesh* mpBox = nullptr;
};

TEST_F(ScriptShaderTest, LightGroupsAreAddedOnceRemovedOnceAndAlwaysTraced) {
    mMaxLevel = 5;
    const auto traced = [](const char* function, const char* agent, const char* group) {
        const std::string pad = std::string(function) == "LightAddGroup" ? "  " : " ";
        return std::vector<ConsoleLine>{
            Output(std::string("light agent name in  ") + function + pad + "is: " + agent + "", 5),
            Output(std::string("light group name in  ") + function + pad + "is: " + group + "", 5)};
    };
    ExpectCases({
        {"LightAddGroup(plain, 'g')", {}, traced("LightAddGroup", "plain", "g")},
        {"LightAddGroup('plain', 'g')", {}, traced("LightAddGroup", "plain", "g")},
        {"LightAddGroup('plain', 'h')", {}, traced("LightAddGroup", "plain", "h")},
    });
    EXPECT_EQ(LightGroups(Agent::FindAgent(Symbol("plain")).Get()), (std::vector<std::string>{"g", "h"}));
    ExpectCases({
        {"LightRemoveGroup(plain, 'g')", {}, traced("LightRemoveGroup", "plain", "g")},
        {"LightRemoveGroup(plain, 'zz')", {}, traced("LightRemoveGroup", "plain", "zz")},
        // No agent: nothing at all, not even the trace.
        {"LightAddGroup('nobody', 'g') LightRemoveGroup(nil, 'h')", {}, {}},
        {"LightAddGroup()", {}, {Error("test:1: Parameter at index 1 is not a valid Z4 object! (no table)")}},
    });
    EXPECT_EQ(LightGroups(Agent::FindAgent(Symbol("plain")).Get()), std::vector<std::string>{"h"});
}

TEST_F(ScriptShaderTest, LightGroupsHeldByAParentAreCopiedIntoTheSceneLevelSet) {
    Set<String> inherited;
    inherited.insert(String("default"));
    mA.GetObject()->SetKeyValue<Set<String>>(Symbol("Light Groups"), inherited, true);
    Agent* plain = Agent::FindAgent(Symbol("plain")).Get();
    // Already held by the parent: nothing is written locally.
    Returns("LightAddGroup(plain, 'default')");
    EXPECT_EQ(LightGroups(plain), std::vector<std::string>{});
    Returns("LightAddGroup(plain, 'rim')");
    EXPECT_EQ(LightGroups(plain), (std::vector<std::string>{"default", "rim"}));
    EXPECT_EQ(mA.GetObject()->GetKeyValuePtr<Set<String>>(Symbol("Light Groups"), false)->size(), 1u);
}

TEST_F(ScriptShaderTest, AMeshsLightGroupGoesToTheSetTheArgumentCountChooses) {
    struct GroupCase {
        std::string mCall;
        bool mbScene;
    };
    for (const GroupCase& c : std::vector<GroupCase>{{"ShaderSetLightGroup(box, 'warm')", true},
                                                     {"ShaderSetLightGroup(box, 'warm', false)", false},
                                                     {"ShaderSetLightGroup(box, 'warm', true)", true},
                                                     {"ShaderSetLightGroup(box, 'warm', false, 1)", true}}) {
        SCOPED_TRACE(c.mCall);
        SceneProps(Box())->RemoveKey(Symbol(kRenderLightingGroupsKey));
        Box()->GetRuntimeProperties()->RemoveKey(Symbol(kRenderLightingGroupsKey));
        PropertySet::UpdateModifiedSets();
        EXPECT_EQ(Returns(c.mCall), std::vector<std::string>{});
        PropertySet* target = c.mbScene ? SceneProps(Box()) : Box()->GetRuntimeProperties();
        PropertySet* other = c.mbScene ? Box()->GetRuntimeProperties() : SceneProps(Box());
        const auto* groups = target->GetKeyValuePtr<Map<Symbol, Symbol>>(Symbol(kRenderLightingGroupsKey), false);
        ASSERT_NE(groups, nullptr);
        EXPECT_EQ(groups->size(), 2u);
        EXPECT_EQ(groups->at(Symbol("wall.d3dtx")), Symbol("warm"));
        EXPECT_EQ(groups->at(Symbol("floor.d3dtx")), Symbol("warm"));
        EXPECT_EQ((other->GetKeyValuePtr<Map<Symbol, Symbol>>(Symbol(kRenderLightingGroupsKey), false)), nullptr);
    }
    // Entries of other textures stay; an agent without a mesh object gets nothing.
    Map<Symbol, Symbol> earlier;
    earlier[Symbol("glass.d3dtx")] = Symbol("cold");
    earlier[Symbol("wall.d3dtx")] = Symbol("cold");
    SceneProps(Box())->SetKeyValue<Map<Symbol, Symbol>>(Symbol(kRenderLightingGroupsKey), earlier, true);
    Returns("ShaderSetLightGroup(box, 'warm') ShaderSetLightGroup(plain, 'warm') ShaderSetLightGroup('nobody', 'x')");
    const auto* groups =
        SceneProps(Box())->GetKeyValuePtr<Map<Symbol, Symbol>>(Symbol(kRenderLightingGroupsKey), false);
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->size(), 3u);
    EXPECT_EQ(groups->at(Symbol("glass.d3dtx")), Symbol("cold"));
    EXPECT_EQ(groups->at(Symbol("wall.d3dtx")), Symbol("warm"));
    EXPECT_EQ((SceneProps(Agent::FindAgent(Symbol("plain")).Get())
                   ->GetKeyValuePtr<Map<Symbol, Symbol>>(Symbol(kRenderLightingGroupsKey), false)),
              nullptr);
}

TEST_F(ScriptShaderTest, TextureParametersChangeOnlyTheFirstInstanceShowingTheTexture) {
    ExpectCases({
        {"ShaderSetMoveU(box, 'wall', 0.5) ShaderSetMoveV(box, 'wall.d3dtx', 0.25) ShaderSetScaleU(box, 'wall', 2) "
         "ShaderSetScaleV(box, 'wall', 3) ShaderSetRotate(box, 'wall', 45) ShaderSetRenderScale(box, 'wall', "
         "{x=1, y=2, z=3})",
         {},
         {}},
        // A texture that does not exist, or no mesh object: nothing.
        {"ShaderSetMoveU(box, 'missing', 9) ShaderSetMoveU(plain, 'wall', 9) ShaderSetMoveU('nobody', 'wall', 9)",
         {},
         {}},
    });
    const RenderObject_Mesh::TextureInstance& first = mpBox->mTextureInstances[0];
    const RenderObject_Mesh::TextureInstance& third = mpBox->mTextureInstances[2];
    EXPECT_EQ(first.mMoveU, 0.5f);
    EXPECT_EQ(first.mMoveV, 0.25f);
    EXPECT_EQ(first.mScaleU, 2.0f);
    EXPECT_EQ(first.mScaleV, 3.0f);
    EXPECT_EQ(first.mRotate, 45.0f);
    EXPECT_EQ(first.mRenderScale, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(third.mMoveU, 0.0f);
    EXPECT_EQ(third.mScaleU, 1.0f);
    EXPECT_EQ(third.mRenderScale, Vector3(1.0f, 1.0f, 1.0f));
    // A missing vector is the zero scale.
    Returns("ShaderSetRenderScale(box, 'floor')");
    EXPECT_EQ(mpBox->mTextureInstances[1].mRenderScale, Vector3(0.0f, 0.0f, 0.0f));
}

TEST_F(ScriptShaderTest, SwapsFollowCurrentTexturesAndOverridesFollowTheMeshsNames) {
    const std::vector<std::string> start{"wall.d3dtx", "floor.d3dtx", "wall.d3dtx"};
    EXPECT_EQ(Textures(mpBox->mTextureInstances), start);
    Returns("ShaderSwapTexture(box, 'missing', 'new') ShaderSwapTexture(box, 'wall', 'missing')");
    EXPECT_EQ(Textures(mpBox->mTextureInstances), start);
    Returns("ShaderSwapTexture(box, 'wall', 'new')");
    EXPECT_EQ(Textures(mpBox->mTextureInstances),
              (std::vector<std::string>{"new.d3dtx*", "floor.d3dtx", "wall.d3dtx"}));
    // The first instance shows "new" now: a swap by the current texture finds the third...
    Returns("ShaderSwapTexture(box, 'wall', 'floor')");
    EXPECT_EQ(Textures(mpBox->mTextureInstances),
              (std::vector<std::string>{"new.d3dtx*", "floor.d3dtx", "floor.d3dtx*"}));
    // ...while an override by name still finds the first, whatever it shows.
    Returns("ShaderOverrideTexture(box, 'wall', 'lm_000')");
    EXPECT_EQ(Textures(mpBox->mTextureInstances),
              (std::vector<std::string>{"lm_000.d3dtx*", "floor.d3dtx", "floor.d3dtx*"}));
    Returns("ShaderHideTexture(box, 'floor', true) ShaderHideTexture(box, 'missing', true)");
    EXPECT_EQ(Textures(mpBox->mTextureInstances),
              (std::vector<std::string>{"lm_000.d3dtx*", "floor.d3dtx* hidden", "floor.d3dtx*"}));
    Returns("ShaderHideTexture(box, 'floor')");
    EXPECT_EQ(Textures(mpBox->mTextureInstances),
              (std::vector<std::string>{"lm_000.d3dtx*", "floor.d3dtx*", "floor.d3dtx*"}));
}

TEST_F(ScriptShaderTest, ALightMapSequenceIsReplacedUpToTheFirstMissingNumber) {
    const Symbol key(kRenderLightMapOverridesKey);
    Returns("ShaderOverrideLightMapTextures(box, 'lm', 'ov', false)");
    // lm_000 is named twice: the last of them is replaced; no flag, nothing stored.
    EXPECT_EQ(Textures(mpBox->mLightMapTextureInstances),
              (std::vector<std::string>{"lm_000.d3dtx", "ov_001.d3dtx", "ov_000.d3dtx"}));
    EXPECT_EQ((SceneProps(Box())->GetKeyValuePtr<Map<String, String>>(key, false)), nullptr);

    Returns("ShaderOverrideLightMapTextures(box, 'lm', 'ov', true)");
    const auto* stored = SceneProps(Box())->GetKeyValuePtr<Map<String, String>>(key, false);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->size(), 2u);
    EXPECT_EQ(stored->at(String("lm_000.d3dtx")), String("ov_000.d3dtx"));
    EXPECT_EQ(stored->at(String("lm_001.d3dtx")), String("ov_001.d3dtx"));
    // A replacement that is missing ends the walk at once: an empty map replaces the old one.
    Returns("ShaderOverrideLightMapTextures(box, 'lm', 'none', true)");
    stored = SceneProps(Box())->GetKeyValuePtr<Map<String, String>>(key, false);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->empty());
}

TEST_F(ScriptShaderTest, OneLightMapIsReplacedByNameAndMarkedAsTheScripts) {
    ExpectCases({
        {"ShaderOverrideLightMapTexture(box, 'lm_001', 'missing') ShaderOverrideLightMapTexture(box, 'missing', "
         "'new') ShaderOverrideLightMapTexture(plain, 'lm_001', 'new')",
         {},
         {}},
    });
    EXPECT_EQ(Textures(mpBox->mLightMapTextureInstances),
              (std::vector<std::string>{"lm_000.d3dtx", "lm_001.d3dtx", "lm_000.d3dtx"}));
    Returns("ShaderOverrideLightMapTexture(box, 'lm_000', 'new') ShaderOverrideLightMapTexture(box, 'lm_001', "
            "'floor')");
    EXPECT_EQ(Textures(mpBox->mLightMapTextureInstances),
              (std::vector<std::string>{"lm_000.d3dtx", "floor.d3dtx*", "new.d3dtx*"}));
}

TEST_F(ScriptShaderTest, VertexAlphaIsAveragedPaintedAroundAWorldPointAndKeyed) {
    ExpectCases({
        {"return ShaderGetAverageAlphaBuffer('nobody'), ShaderGetAverageAlphaBuffer(plain), "
         "ShaderGetAverageAlphaBuffer()",
         {"0.89999997615814", "0.89999997615814", "0.89999997615814"},
         {Error("test:1: Parameter at index 1 is not a valid Z4 object! (no table)")}},
        {"return ShaderGetAverageAlphaBuffer(box)", {"1"}, {}},
        // Radius 0 changes nothing; a corner at exactly the radius is left alone.
        {"ShaderAdjustAlphaBuffer(box, {x=5, y=0, z=0}, 0, -1) return ShaderGetAverageAlphaBuffer(box)", {"1"}, {}},
    });
    // The box sits at (10, 0, 0): the world point (11, 1, 1) is its corner (1, 1, 1), which three
    // vertices share; every other vertex is at least 2 away.
    Returns("AgentSetPos(box, {x=10, y=0, z=0})");
    Returns("ShaderAdjustAlphaBuffer(box, {x=11, y=1, z=1}, 2, -1)");
    EXPECT_EQ(Returns("return ShaderGetAverageAlphaBuffer(box)"), std::vector<std::string>{"0.875"});
    // Turned by 30 degrees, the world point of another corner paints that corner only.
    EXPECT_EQ(Returns("AgentSetRot(box, {x=0, y=30, z=0}) local p = AgentLocalToWorld(box, {x=-1, y=1, z=-1}) "
                      "ShaderAdjustAlphaBuffer(box, p, 0.5, -1) return N(ShaderGetAverageAlphaBuffer(box))"),
              std::vector<std::string>{"\"0.750\""});
    Returns("ShaderSetAlphaBuffer(box, 0.25) ShaderSetAlphaBuffer(plain, 0.5)");
    float alpha = 0.0f;
    EXPECT_TRUE(Box()->GetRuntimeProperties()->GetKeyValue<float>(Symbol("Render Constant Alpha"), alpha, false));
    EXPECT_EQ(alpha, 0.25f);
    EXPECT_FALSE(Agent::FindAgent(Symbol("plain"))
                     ->GetRuntimeProperties()
                     ->GetKeyValue<float>(Symbol("Render Constant Alpha"), alpha, false));
}

TEST_F(ScriptShaderTest, OutlineColoursAreSetPerTextureOverriddenWholeAndRestoredFromTheTable) {
    const auto outlines = [this] {
        std::vector<std::string> colours;
        for (const D3DMesh::TriangleSet& set : mMesh.GetObject()->mTriangleSets) {
            const Color& c = set.mToonOutlineColor;
            colours.push_back(std::to_string(c.r).substr(0, 4) + "," + std::to_string(c.g).substr(0, 4) + "," +
                              std::to_string(c.b).substr(0, 4) + "," + std::to_string(c.a).substr(0, 4));
        }
        return colours;
    };
    Returns("ShaderSetToonOutlineColor(box, 'wall', {r=0.5, g=1}) ShaderSetToonOutlineColor(box, 'missing', {r=1})");
    EXPECT_EQ(outlines(),
              (std::vector<std::string>{"0.50,1.00,0.00,0.00", "1.00,0.00,0.00,1.00", "0.50,1.00,0.00,0.00"}));
    Returns("ShaderSetToonOutlineColor(box, 'floor')");
    EXPECT_EQ(outlines()[1], "0.00,0.00,0.00,1.00");
    ExpectCases({
        {"old = ShaderOverrideAllToonOutlineColors(box, {r=1, g=1, b=1, a=1}) return #old, old[1].r, old[2].a, "
         "old[3].g",
         {"3", "0.5", "1", "1"},
         {}},
        {"local t = ShaderOverrideAllToonOutlineColors(plain, {r=1}) return type(t), #t, "
         "#ShaderOverrideAllToonOutlineColors('nobody')",
         {"\"table\"", "0", "0"},
         {Error("test:1 Color parameter is not a lua table!")}},
    });
    EXPECT_EQ(outlines(), std::vector<std::string>(3, "1.00,1.00,1.00,1.00"));
    // Longer than the sets: the rest is left; a non-table changes nothing.
    Returns("old[4] = {r=0.5, g=0.5, b=0.5, a=0.5} ShaderRestoreAllToonOutlineColorsFromTable(box, old) "
            "ShaderRestoreAllToonOutlineColorsFromTable(box, 7) ShaderRestoreAllToonOutlineColorsFromTable(box)");
    EXPECT_EQ(outlines(),
              (std::vector<std::string>{"0.50,1.00,0.00,0.00", "0.00,0.00,0.00,1.00", "0.50,1.00,0.00,0.00"}));
}

TEST_F(ScriptShaderTest, AllTexturesAreOverriddenAndPutBackFromTheReturnedNames) {
    ExpectCases({
        {"local t = ShaderOverrideAllTextures(box, 'missing') return #t", {"0"}, {}},
        {"local t = ShaderOverrideAllTextures(plain, 'new') return #t", {"0"}, {}},
        {"names = ShaderOverrideAllTextures(box, 'new') return #names, names[1], names[2], names[3]",
         {"3", "\"wall.d3dtx\"", "\"floor.d3dtx\"", "\"wall.d3dtx\""},
         {}},
    });
    EXPECT_EQ(Textures(mpBox->mTextureInstances), std::vector<std::string>(3, "new.d3dtx*"));
    Returns("ShaderRestoreAllTexturesFromTable(box, 'names') ShaderRestoreAllTexturesFromTable(box)");
    EXPECT_EQ(Textures(mpBox->mTextureInstances), std::vector<std::string>(3, "new.d3dtx*"));
    Returns("names[4] = 'lm_000' ShaderRestoreAllTexturesFromTable(box, names)");
    EXPECT_EQ(Textures(mpBox->mTextureInstances),
              (std::vector<std::string>{"wall.d3dtx*", "floor.d3dtx*", "wall.d3dtx*"}));
}

// The scene is a file of the user folder, so scripts may write it back.
TEST_F(ScriptShaderTest, ASceneRecordsTheSequenceForItsAgentAndOnlyAUserFileIsSavedEvenWhenEmpty) {
    TestTempFolder folder;
    const auto user = std::make_unique<DirectoryWin32>(String((folder.Path() + "/").c_str()), true);
    FileSysBase* files = FileSysBase::Get();
    files->SetDirectory(FileSysBase::kRootUser, user.get());
    files->AddDirectory(user.get(), true);

    ASSERT_EQ(Returns("return SceneCreate('attic.scene', 'a.prop')"), std::vector<std::string>{"true"});
    Handle<Scene> attic(String("attic.scene"));
    Scene* stored = attic.GetObject();
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(stored->AddAgent("Chest", Handle<PropertySet>()), nullptr);
    ASSERT_TRUE(attic.QuickSave());
    const std::string path = folder.Path() + "/attic.scene";
    const auto bare = std::filesystem::file_size(path);

    const Symbol key(kRenderLightMapOverridesKey);
    const auto recorded = [&] {
        return stored->FindAgentInfo(Symbol("Chest"))->mAgentSceneProps.GetKeyValuePtr<Map<String, String>>(key, false);
    };
    ExpectCases({{"ShaderOverrideLightMapTexturesInScene('attic', 'Nobody', 'lm', 'ov')", {}, {}}});
    EXPECT_EQ(recorded(), nullptr);
    EXPECT_EQ(std::filesystem::file_size(path), bare);
    ExpectCases({{"ShaderOverrideLightMapTexturesInScene('attic', 'Chest', 'lm', 'ov')", {}, {}}});
    ASSERT_NE(recorded(), nullptr);
    EXPECT_EQ(recorded()->size(), 2u);
    const auto twoPairs = std::filesystem::file_size(path);
    EXPECT_GT(twoPairs, bare);
    ExpectCases({{"ShaderOverrideLightMapTexturesInScene('attic', 'Chest', 'none', 'ov')", {}, {}}});
    ASSERT_NE(recorded(), nullptr);
    EXPECT_TRUE(recorded()->empty());
    EXPECT_GT(std::filesystem::file_size(path), bare);
    EXPECT_LT(std::filesystem::file_size(path), twoPairs);
    // No agent in the world was touched.
    EXPECT_EQ(Textures(mpBox->mLightMapTextureInstances),
              (std::vector<std::string>{"lm_000.d3dtx", "lm_001.d3dtx", "lm_000.d3dtx"}));

    // A scene of the game's own folder stays changed in memory only.
    TestTempFolder dataFolder;
    std::filesystem::copy_file(path, dataFolder.Path() + "/cellar.scene");
    const auto data = std::make_unique<DirectoryWin32>(String((dataFolder.Path() + "/").c_str()), true);
    files->SetDirectory(FileSysBase::kRootGameData, data.get());
    files->AddDirectory(data.get(), true);
    const auto cellarSize = std::filesystem::file_size(dataFolder.Path() + "/cellar.scene");
    mMaxLevel = 0;
    ExpectCases({{"ShaderOverrideLightMapTexturesInScene('cellar', 'Chest', 'lm', 'ov')",
                  {},
                  {Error("test:1: ShaderOverrideLightMapTexturesInScene: \"cellar.scene\": only files of the user "
                         "folder can be changed")}}});
    EXPECT_EQ(std::filesystem::file_size(dataFolder.Path() + "/cellar.scene"), cellarSize);
    Handle<Scene> cellar(String("cellar.scene"));
    ASSERT_NE(cellar.GetObject(), nullptr);
    const auto* cellarPairs = cellar.GetObject()
                                  ->FindAgentInfo(Symbol("Chest"))
                                  ->mAgentSceneProps.GetKeyValuePtr<Map<String, String>>(key, false);
    ASSERT_NE(cellarPairs, nullptr);
    EXPECT_EQ(cellarPairs->size(), 2u);

    cellar = Handle<Scene>();
    attic = Handle<Scene>();
    files->RemoveDirectoryA(data.get());
    files->RemoveDirectoryA(user.get());
    files->ClearRoots();
}

} // namespace
