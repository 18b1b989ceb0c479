// The agent family's module members over a real scene: selection boxes tested against each
// other, centres and corners, hiding with attachments, the mesh render object's questions and
// the mover's script switch.
#include "SceneScriptFixture.h"

#include "containers/Map.h"
#include "mesh/D3DMesh.h"
#include "mesh/MeshHooks.h"
#include "mesh/RenderObject_Mesh.h"
#include "motion/Mover.h"
#include "propertyset/PropertySet.h"
#include "renderframe/AfterEffect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Values = std::vector<std::string>;

// The scene "room": Vase (a mesh render object), Box (selection box from -0.5 to 0.5 on every axis) at the origin,
// Small (from -0.2 to 0.2) at the origin, Tall (from (-1, 0, -1) to (1, 4, 1)) at (5, 0, 0), the plain agents Lamp and
// Post at the origin.
class ScriptAgentSelectionTest : public SceneScriptFixture {
protected:
    ScriptAgentSelectionTest() {
        RegisterMeshTypes();
        mSmallClass = ClassOf("small.prop", mSelectableFile);
        mSmallClass.GetObject()->SetKeyValue(Symbol(Selectable::kExtentsMinKey), Vector3(-0.2f, -0.2f, -0.2f), true);
        mSmallClass.GetObject()->SetKeyValue(Symbol(Selectable::kExtentsMaxKey), Vector3(0.2f, 0.2f, 0.2f), true);
        mTallClass = ClassOf("tall.prop", mSelectableFile);
        mTallClass.GetObject()->SetKeyValue(Symbol(Selectable::kExtentsMinKey), Vector3(-1.0f, 0.0f, -1.0f), true);
        mTallClass.GetObject()->SetKeyValue(Symbol(Selectable::kExtentsMaxKey), Vector3(1.0f, 4.0f, 1.0f), true);
        mRenderFile = MakeSet("renderable.prop");
        RenderObject_Mesh::AddModuleKeys(*mRenderFile.GetObject());
        mVaseClass = ClassOf("vase.prop", mRenderFile);
        OpenScene("room", {{"Box", mBoxClass},
                           {"Vase", mVaseClass},
                           {"Small", mSmallClass},
                           {"Tall", mTallClass},
                           {"Lamp", mPlainClass},
                           {"Post", mPlainClass}});
        PropertySet::UpdateModifiedSets();
        EXPECT_EQ(Returns(kTextHelpers + std::string(R"(
            AgentSetPos('Tall', {x=5, y=0, z=0}))")),
                  Values{});
        mpConsole->Clear();
    }

    // A mesh of one triangle set with the alpha mode, cached under the name.
    static Handle<D3DMesh> CacheMesh(const char* name, std::int32_t alphaMode) {
        auto* mesh = static_cast<D3DMesh*>(GetMetaClassDescription<D3DMesh>()->New());
        mesh->mName = name;
        mesh->mTriangleSets.AddNewElement()->mAlphaMode = alphaMode;
        return ObjCacheMgr::Get()->AddCachedObject<D3DMesh>(String(name), mesh);
    }
    template <class T> static void SetVaseKey(const char* key, const T& value) {
        Find("Vase")->GetRuntimeProperties()->SetKeyValue(Symbol(key), value, true);
        PropertySet::UpdateModifiedSets();
    }
    // Vase's render object, attached as its module would attach it.
    RenderObject_Mesh* VaseObject() const {
        Ptr<Agent> vase = Find("Vase");
        RenderObject_Mesh::AttachToAgent(vase, mRenderFile);
        return vase->GetNode()->GetObjData<RenderObject_Mesh>(Symbol(), false);
    }

    Handle<PropertySet> mSmallClass;
    Handle<PropertySet> mTallClass;
    Handle<PropertySet> mRenderFile;
    Handle<PropertySet> mVaseClass;
};

TEST_F(ScriptAgentSelectionTest, CornersPickMinimumOrMaximumPerBitOfTheTruncatedIndex) {
    ExpectCases({
        {"return V(AgentGetCorner('Tall', 0)), V(AgentGetCorner('Tall', 7))",
         {"\"1.000,4.000,1.000\"", "\"-1.000,0.000,-1.000\""},
         {}},
        {"return V(AgentGetCorner('Tall', 2.9)), V(AgentGetCorner('Tall', 2)), V(AgentGetCorner('Tall', 5))",
         {"\"1.000,0.000,1.000\"", "\"1.000,0.000,1.000\"", "\"-1.000,4.000,-1.000\""},
         {}},
        {"return V(AgentGetCorner('Lamp', 0)), V(AgentGetCorner('nobody', 7))",
         {"\"0.000,0.000,0.000\"", "\"0.000,0.000,0.000\""},
         {}},
    });
}

TEST_F(ScriptAgentSelectionTest, CollisionAndContainmentTestThePlacedBoxes) {
    ExpectCases({
        {"return AgentCollide('Lamp', 'Post'), AgentCollide('Box', 'Lamp'), AgentContaining('Lamp', 'Post')",
         {"false", "false", "false"},
         {}},
        {"return AgentCollide('Box', 'Small'), AgentCollide('Box', 'Tall')", {"true", "false"}, {}},
        // Containment is not symmetric.
        {"return AgentContaining('Box', 'Small'), AgentContaining('Small', 'Box')", {"true", "false"}, {}},
        // Turned by 45 degrees at the centre its corners still lie inside; moved off they do not.
        {"AgentSetRot('Small', {x=0, y=45, z=0}) return AgentContaining('Box', 'Small')", {"true"}, {}},
        {"AgentSetPos('Small', {x=0.25, y=0, z=0}) return AgentContaining('Box', 'Small'), AgentCollide('Box', "
         "'Small')",
         {"false", "true"},
         {}},
        // The boxes move with their agents' world transforms.
        {"AgentSetPos('Box', {x=4.2, y=1, z=0}) return AgentCollide('Box', 'Tall'), AgentCollide('Tall', 'Box')",
         {"true", "true"},
         {}},
    });
}

TEST_F(ScriptAgentSelectionTest, SelectionCenterIsInTheAgentsSpaceUnlessExactlyTwoArgumentsAskForWorld) {
    ExpectCases({
        {"return V(AgentGetSelectionCenter('Tall')), V(AgentGetSelectionCenter('Tall', true))",
         {"\"0.000,2.000,0.000\"", "\"5.000,2.000,0.000\""},
         {}},
        {"AgentSetRot('Tall', {x=0, y=0, z=90}) return V(AgentGetSelectionCenter('Tall', true)), "
         "V(AgentGetSelectionCenter('Tall', true, 1)), V(AgentGetSelectionCenter('Tall', false))",
         {"\"3.000,0.000,0.000\"", "\"0.000,2.000,0.000\"", "\"0.000,2.000,0.000\""},
         {}},
        {"return AgentGetSelectionCenter('Lamp', true), AgentGetSelectionCenter('nobody')", {"nil", "nil"}, {}},
    });
}

TEST_F(ScriptAgentSelectionTest, HidingWithAttachedReachesAgentsHangingThroughOthers) {
    ExpectCases({
        {"AgentAttach('Lamp', 'Box') AgentAttach('Post', 'Lamp') AgentHide('Box', true, true) "
         "return AgentIsHidden('Box'), AgentIsHidden('Lamp'), AgentIsHidden('Post'), AgentIsHidden('Small')",
         {"true", "true", "true", "false"},
         {}},
        {"AgentHide('Box', false) return AgentIsHidden('Box'), AgentIsHidden('Lamp'), AgentIsHidden('Post')",
         {"false", "true", "true"},
         {}},
        {"AgentHide('Box', false, false) return AgentIsHidden('Lamp')", {"true"}, {}},
        {"AgentHide('Box', false, 1) return AgentIsHidden('Lamp'), AgentIsHidden('Post'), AgentIsHidden('nobody')",
         {"false", "false", "nil"},
         {}},
    });
}

TEST_F(ScriptAgentSelectionTest, EnableMoverMakesTheMoverAndSwitchesItForScripts) {
    ASSERT_EQ(Mover::FromAgent(Find("Lamp").Get(), false), nullptr);
    ExpectCases({
        {"AgentEnableMover('Lamp', false)", {}, {}},
        {"AgentEnableMover('nobody', true)", {}, {Error("Unable to find agent")}},
    });
    Mover* mover = Mover::FromAgent(Find("Lamp").Get(), false);
    ASSERT_NE(mover, nullptr);
    EXPECT_FALSE(mover->IsEnabled());
    EXPECT_EQ(mover->mpAgent.Get(), Find("Lamp").Get());
    Returns("AgentEnableMover('Lamp', true)");
    EXPECT_TRUE(mover->IsEnabled());
}

TEST_F(ScriptAgentSelectionTest, LightingForAllTexturesCopiesAnInheritedMapWithEveryValueSet) {
    Map<Symbol, Symbol> groups;
    groups[Symbol("wood")] = Symbol("inside");
    groups[Symbol("glass")] = Symbol("outside");
    mBoxClass.GetObject()->SetKeyValue(Symbol("Render Lighting Groups"), groups, true);
    Returns("AgentSetLightingForAllTextures('Box', 'night') AgentSetLightingForAllTextures('Lamp', 'night') "
            "AgentSetLightingForAllTextures('nobody', 'night')");
    PropertySet& box = *Find("Box")->GetRuntimeProperties();
    Map<Symbol, Symbol> local;
    ASSERT_TRUE(box.GetKeyValue(Symbol("Render Lighting Groups"), local, false));
    ASSERT_EQ(local.size(), 2u);
    EXPECT_EQ(local[Symbol("wood")], Symbol("night"));
    EXPECT_EQ(local[Symbol("glass")], Symbol("night"));
    // The class keeps its own map; an agent without the key gains none.
    Map<Symbol, Symbol> inherited;
    mBoxClass.GetObject()->GetKeyValue(Symbol("Render Lighting Groups"), inherited, false);
    EXPECT_EQ(inherited[Symbol("wood")], Symbol("inside"));
    EXPECT_FALSE(Find("Lamp")->GetRuntimeProperties()->ExistKey(Symbol("Render Lighting Groups"), true));
}

TEST_F(ScriptAgentSelectionTest, AlphaBlendingComesFromTheSwitchOrAnAlphaTriangleSet) {
    CacheMesh("plain.d3dmesh", 0);
    CacheMesh("glass.d3dmesh", 1);
    ASSERT_NE(VaseObject(), nullptr);
    const auto alpha = [](const char* mesh, bool force) {
        SetVaseKey("D3D Mesh", Handle<D3DMesh>(String(mesh)));
        SetVaseKey("Render Force As Alpha", force);
        return Returns("return AgentHasAlphaBlendedTexture('Vase')");
    };
    EXPECT_EQ(Returns("return AgentHasAlphaBlendedTexture('Lamp'), AgentHasAlphaBlendedTexture('nobody'), "
                      "AgentHasAlphaBlendedTexture('Vase')"),
              (Values{"false", "false", "false"}));
    EXPECT_EQ(alpha("plain.d3dmesh", false), Values{"false"});
    EXPECT_EQ(alpha("plain.d3dmesh", true), Values{"true"});
    EXPECT_EQ(alpha("glass.d3dmesh", false), Values{"true"});
}

TEST_F(ScriptAgentSelectionTest, PreLoadPreparesTheMeshAndSkeletonResetKeepsIt) {
    const Handle<D3DMesh> plain = CacheMesh("plain.d3dmesh", 0);
    RenderObject_Mesh* object = VaseObject();
    ASSERT_NE(object, nullptr);
    SetVaseKey("D3D Mesh", plain);
    ExpectCases({
        {"AgentPreLoad('Lamp') AgentPreLoad('nobody') AgentResetSkeletonHomogenousInfo('Vase', 'nothing.skl') "
         "AgentResetSkeletonHomogenousInfo('nobody')",
         {},
         {}},
    });
    EXPECT_FALSE(object->IsPreparedToDraw());
    Returns("AgentPreLoad('Vase')");
    EXPECT_TRUE(object->IsPreparedToDraw());
    EXPECT_EQ(object->mhD3DMesh.GetObject(), plain.GetObject());
}

} // namespace

// The after-effect module's record comes only to agents that descend from its module file; the
// script switch marks such an agent for the selection dim and leaves the others alone.
TEST_F(ScriptAgentSelectionTest, TheAfterEffectModulesRecordLetsAScriptMarkAnAgentSelectable) {
    Ptr<Agent> box = Find("Box");
    Ptr<Agent> lamp = Find("Lamp");
    AfterEffect::AttachToAgent(box, mSelectableFile);
    AfterEffect::AttachToAgent(lamp, mSelectableFile);
    AfterEffect* record = box->GetNode()->GetObjData<AfterEffect>(Symbol(), false);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->mSelectable);
    EXPECT_EQ(lamp->GetNode()->GetObjData<AfterEffect>(Symbol(), false), nullptr);

    EXPECT_EQ(Returns("RenderSetAgentSelectableAE('Box', true) RenderSetAgentSelectableAE('Lamp', true)"), Values{});
    EXPECT_TRUE(record->mSelectable);
    EXPECT_EQ(lamp->GetNode()->GetObjData<AfterEffect>(Symbol(), false), nullptr);
}
