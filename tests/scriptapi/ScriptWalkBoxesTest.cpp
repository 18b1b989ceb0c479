#include "SceneScriptFixture.h"

#include "motion/WalkBoxes.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/WalkBoxShapes.h"

namespace {

// Three separate triangles on the ground: 0 under the box agent at the origin, 1 only within
// half a unit of its box, 2 far away.
class ScriptWalkBoxesTest : public SceneScriptFixture {
protected:
    ScriptWalkBoxesTest() {
        mWalkBoxes = ObjCacheMgr::Get()->AddCachedObject<WalkBoxes>(
            String("floor.wbox"), static_cast<WalkBoxes*>(GetMetaClassDescription<WalkBoxes>()->New()));
        WalkBoxes& w = *mWalkBoxes.GetObject();
        w.AddTri(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.4f), Vector3(0.4f, 0.0f, 0.0f), true);
        w.AddTri(Vector3(0.7f, 0.0f, 0.0f), Vector3(0.7f, 0.0f, 0.2f), Vector3(0.9f, 0.0f, 0.0f), true);
        w.AddTri(Vector3(3.0f, 0.0f, 0.0f), Vector3(3.0f, 0.0f, 1.0f), Vector3(4.0f, 0.0f, 0.0f), true);
    }
    // The sample game's floor: five by five unit cells from (-2, 0, -2.5), cached as "grid.wbox"
    // and read back as the file gives it (its quads become triangles).
    void CacheGrid() {
        ObjectStreams streams;
        WalkBoxes written = WalkBoxShapes::Grid(5, 5, 1.0f, Vector3(-2.0f, 0.0f, -2.5f));
        const ObjectStreams::Written file = streams.Write(written);
        auto* grid = static_cast<WalkBoxes*>(GetMetaClassDescription<WalkBoxes>()->New());
        ASSERT_EQ(streams.ReadBack(*grid, file, "grid.wbox").mResult, eMetaOp_Succeed);
        mGrid = ObjCacheMgr::Get()->AddCachedObject<WalkBoxes>(String("grid.wbox"), grid);
    }
    // An open scene whose own agent has the scene module, so its scene keys reach the scene.
    Scene* OpenRoom() {
        Scene* room = CacheScene("room", {{"room.scene", ClassOf("room_class.prop", mSceneModuleFile)}}, false);
        room->Open();
        return room;
    }
    std::vector<bool> Disabled() const {
        std::vector<bool> flags;
        for (const WalkBoxes::Tri& tri : mWalkBoxes.GetObject()->mTris)
            flags.push_back(tri.mFlags.Test(WalkBoxes::eTriDisabled));
        return flags;
    }
    Handle<WalkBoxes> mWalkBoxes;
    Handle<WalkBoxes> mGrid;
};

TEST_F(ScriptWalkBoxesTest, DisableTriActsOnTruncatedIndicesInRangeOnly) {
    struct Row {
        const char* snippet;
        std::vector<bool> disabled;
    };
    const Row rows[] = {
        {"WalkBoxesDisableTri('floor', 3)", {false, false, false}},
        {"WalkBoxesDisableTri('floor', -1)", {false, false, false}},
        {"WalkBoxesDisableTri('floor', -0.5)", {true, false, false}},
        {"WalkBoxesDisableTri('floor', 2.9)", {true, false, true}},
        {"WalkBoxesDisableTri('floor', 0, false)", {false, false, true}},
        {"WalkBoxesEnableAll('floor')", {false, false, false}},
        {"WalkBoxesDisableTri('nothing', 1)", {false, false, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.snippet);
        mpConsole->Clear();
        EXPECT_TRUE(Returns(row.snippet).empty());
        EXPECT_EQ(Disabled(), row.disabled);
        EXPECT_EQ(LinesUpToLevel(2), std::vector<ConsoleLine>{});
    }
}

TEST_F(ScriptWalkBoxesTest, ValidatePositionHonoursOnlyTheDisabledFlag) {
    mWalkBoxes.GetObject()->mTris[2].mFlags.Set(0x40);
    ExpectCasesUpToLevel(
        {
            {"return WalkBoxesValidatePosition('floor', {x=0.1, y=0, z=0.1})", {"true"}, {}},
            {"return WalkBoxesValidatePosition('floor', {x=3.2, y=0, z=0.2})", {"true"}, {}},
            {"return WalkBoxesValidatePosition('floor', {x=2, y=0, z=2})", {"false"}, {}},
            {"return WalkBoxesValidatePosition('nothing', {x=0.1, y=0, z=0.1})", {"false"}, {}},
            {"WalkBoxesDisableTri('floor', 0) "
             "return WalkBoxesValidatePosition('floor', {x=0.1, y=0, z=0.1})",
             {"false"},
             {}},
            {"WalkBoxesDisableTri('floor', 2) "
             "return WalkBoxesValidatePosition('floor', {x=3.2, y=0, z=0.2})",
             {"false"},
             {}},
        },
        2);
}

TEST_F(ScriptWalkBoxesTest, SetVertexPosMovesOnlyVerticesInRange) {
    WalkBoxes& w = *mWalkBoxes.GetObject();
    const int count = w.mVerts.GetSize();
    const Vector3 last = w.mVerts[count - 1].mPos;
    Returns("WalkBoxesSetVertexPos('floor', " + std::to_string(count) + ", {x=9, y=9, z=9})");
    EXPECT_EQ(w.mVerts.GetSize(), count);
    EXPECT_EQ(w.mVerts[count - 1].mPos, last);
    Returns("WalkBoxesSetVertexPos('floor', 1.7, {x=5, y=6, z=7})");
    EXPECT_EQ(w.mVerts[1].mPos, Vector3(5.0f, 6.0f, 7.0f));
    Returns("WalkBoxesSetVertexPos('floor', 0)");
    EXPECT_EQ(w.mVerts[0].mPos, Vector3(0.0f, 0.0f, 0.0f));
}

TEST_F(ScriptWalkBoxesTest, AreaAroundAgentDisablesWithMarginAndEnablesWithout) {
    OpenScene("room", {{"Box", mBoxClass}, {"Lamp", mPlainClass}});
    struct Row {
        const char* snippet;
        std::vector<bool> disabled;
    };
    const Row rows[] = {
        {"WalkBoxesDisableAreaAroundAgent('floor', 'Lamp', 5)", {false, false, false}},
        {"WalkBoxesDisableAreaAroundAgent('floor', 'Box')", {true, false, false}},
        {"WalkBoxesEnableAll('floor') WalkBoxesDisableAreaAroundAgent('floor', 'Box', 0.5)", {true, true, false}},
        {"WalkBoxesEnableAreaAroundAgent('floor', 'Box')", {false, true, false}},
        {"WalkBoxesEnableAll('floor') WalkBoxesDisableAreaAroundAgent('floor', 'Box', {x=0.5, y=0.5, z=0.5})",
         {true, true, false}},
        {"WalkBoxesEnableAll('floor') WalkBoxesDisableAreaAroundAgent('floor', 'Box', '0.5')", {true, true, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.snippet);
        Returns(row.snippet);
        EXPECT_EQ(Disabled(), row.disabled);
    }
}

TEST_F(ScriptWalkBoxesTest, PosOnWalkBoxesSnapsOntoUsableTriangles) {
    ExpectCasesUpToLevel(
        {
            {"local p = WalkBoxesPosOnWalkBoxes({x=3.2, y=5, z=0.2}) return p.x, p.y, p.z", {"0", "0", "0"}, {}},
            {"local p = WalkBoxesPosOnWalkBoxes({x=3.2, y=5, z=0.2}, 0, 'floor') "
             "return p.x, p.y, p.z",
             {"3.2000000476837", "0", "0.20000000298023"},
             {}},
            {"local p = WalkBoxesPosOnWalkBoxes({x=3.2, y=5, z=0.2}, 0, 'nothing') "
             "return p.x, p.y, p.z",
             {"0", "0", "0"},
             {}},
        },
        2);
}

TEST_F(ScriptWalkBoxesTest, SceneWalkBoxesSetByScriptAnswerTheNearestPointOffTheFloor) {
    CacheGrid();
    Scene* room = OpenRoom();
    ASSERT_TRUE(room->GetWalkBoxes().GetObjectInfo() == nullptr);
    Returns(kTextHelpers);

    ExpectCasesUpToLevel(
        {
            // Missing walk boxes or scene: the key stays unset.
            {"SceneSetWalkBoxes('room', 'nothing') SceneSetWalkBoxes(nil, 'grid')", {}, {}},
        },
        1);
    PropertySet::UpdateModifiedSets();
    EXPECT_TRUE(room->GetWalkBoxes().GetObjectInfo() == nullptr);

    Returns("SceneSetWalkBoxes('room', 'grid')");
    PropertySet::UpdateModifiedSets();
    Handle<WalkBoxes> key;
    ASSERT_TRUE(Find("room.scene")->GetRuntimeProperties()->GetKeyValue(Symbol("Walk Boxes"), key, false));
    EXPECT_EQ(key.GetObjectInfo(), mGrid.GetObjectInfo());
    EXPECT_EQ(room->GetWalkBoxes().GetObjectInfo(), mGrid.GetObjectInfo());

    // With two arguments the bottom scene's walk boxes answer; points off the floor are pulled
    // onto its nearest edge, points on it stay where they are.
    ExpectCasesUpToLevel(
        {
            {"return V(WalkBoxesPosOnWalkBoxes({x=10, y=0, z=0}, 0))", {"\"3.000,0.000,0.000\""}, {}},
            {"return V(WalkBoxesPosOnWalkBoxes({x=-7, y=2, z=-9}, 0))", {"\"-2.000,0.000,-2.500\""}, {}},
            {"return V(WalkBoxesPosOnWalkBoxes({x=0.5, y=3, z=0.25}, 0))", {"\"0.500,0.000,0.250\""}, {}},
            {"return V(WalkBoxesPosOnWalkBoxes({x=10, y=0, z=0}, 0, 'grid'))", {"\"3.000,0.000,0.000\""}, {}},
        },
        2);
    // With a radius, the nearest point that far inside the walls.
    ExpectCasesUpToLevel(
        {
            {"return V(WalkBoxesPosOnWalkBoxes({x=10, y=0, z=0}, 0.05))", {"\"2.950,0.000,0.000\""}, {}},
            {"return V(WalkBoxesPosOnWalkBoxes({x=10, y=0, z=0}, 0.1))", {"\"2.900,0.000,0.000\""}, {}},
            {"return V(WalkBoxesPosOnWalkBoxes({x=10, y=0, z=0}, 0.2))", {"\"2.800,0.000,0.000\""}, {}},
            {"return V(WalkBoxesPosOnWalkBoxes({x=10, y=0, z=0}, 0.5, 'grid'))", {"\"2.500,0.000,0.000\""}, {}},
            {"return V(WalkBoxesPosOnWalkBoxes({x=-7, y=2, z=-9}, 0.3))", {"\"-1.700,0.000,-2.200\""}, {}},
            {"return V(WalkBoxesPosOnWalkBoxes({x=0, y=3, z=0.5}, 0.3))", {"\"0.000,0.000,0.500\""}, {}},
        },
        2);
}

// A scene's key reaches the scene only when the frame's changes are delivered; a script that sets
// a room's walk boxes and places things on them in the same frame must find them there.
TEST_F(ScriptWalkBoxesTest, QueriesWalkOnTheWalkBoxesAScriptGaveTheSceneInTheSameFrame) {
    CacheGrid();
    Scene* room = OpenRoom();
    Returns(kTextHelpers);
    ExpectCasesUpToLevel(
        {
            {"SceneSetWalkBoxes('room', 'grid') return V(WalkBoxesPosOnWalkBoxes({x=2.9, y=0, z=0}, 0.5))",
             {"\"2.500,0.000,0.000\""},
             {}},
            // Others given in the same frame replace them at once.
            {"SceneSetWalkBoxes('room', 'floor') return V(WalkBoxesPosOnWalkBoxes({x=3.2, y=5, z=0.2}, 0))",
             {"\"3.200,0.000,0.200\""},
             {}},
        },
        2);
    EXPECT_EQ(room->GetWalkBoxes().GetObjectInfo(), mWalkBoxes.GetObjectInfo());
    // The key's delivery later agrees.
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(room->GetWalkBoxes().GetObjectInfo(), mWalkBoxes.GetObjectInfo());
    EXPECT_EQ(Returns("return V(WalkBoxesPosOnWalkBoxes({x=3.2, y=5, z=0.2}, 0))"),
              std::vector<std::string>{"\"3.200,0.000,0.200\""});
}

TEST_F(ScriptWalkBoxesTest, GetClickPosWithoutVisibleSceneFailsLocated) {
    ExpectCasesUpToLevel(
        {
            {"return WalkBoxesGetClickPos()", {"nil"}, {Error("test:1 failed execution.")}},
            {"return WalkBoxesGetClickPos('floor')", {"nil"}, {Error("test:1 failed execution.")}},
        },
        2);
}

} // namespace
