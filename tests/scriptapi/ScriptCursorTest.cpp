// The cursor and rollover families: the cursor's look and position, confining, rays from the
// scene camera, the agent under the cursor, and rollover callbacks, text and switched keys.
#include "SceneScriptFixture.h"
#include "ScriptDisplayFixture.h"

#include "app/GameCursor.h"
#include "app/GameWindow.h"
#include "input/InputMapper.h"
#include "mesh/D3DMesh.h"
#include "mesh/MeshHooks.h"
#include "meta/ColorType.h"
#include "scene/Rollover.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The scene "room" with the camera A at the origin looking down +z, the selectable Box five
// units ahead and the plain agent Lamp; a game window of 1600 x 900 (the fixture's client
// rectangle). Every cursor and rollover setting is put back afterwards.
class ScriptCursorTest : public SceneScriptFixture {
protected:
    ScriptCursorTest() {
        RegisterMeshTypes();
        mpWindow = std::make_unique<ScriptTestGameWindow>(WindowRect{0, 0, 1600, 900});
        OpenScene("room", {{"A", mCameraClass}, {"Box", mBoxClass}, {"Lamp", mPlainClass}});
        EXPECT_EQ(Returns("CameraPush('A') AgentSetPos('Box', {x = 0, y = 0, z = 5}) "
                          "log = '' function OnOn(agent) log = log .. 'on:' .. AgentGetName(agent) .. ';' end "
                          "function OnOff(agent) log = log .. 'off:' .. AgentGetName(agent) .. ';' end"),
                  std::vector<std::string>{});
        mpConsole->Clear();
    }
    ~ScriptCursorTest() override {
        mpWindow.reset();
        GameWindow::SetCursorTracking(true);
        GameWindow::SetCursorDevicePos(-1, -1);
        ReleaseCursorState();
        SetCursorShown(false);
        SetCursorSize(24.0f);
        SetCursorOffset(1.0f, 1.0f);
        SetCursorColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
        Rollover::SetRolledOnCallback("");
        Rollover::SetRolledOffCallback("");
        Rollover::ReleaseRolloverState();
        InputMapper::ResetState();
    }

    static PropertySet& PropsOf(const char* agent) { return *Find(agent)->GetRuntimeProperties(); }

    std::unique_ptr<ScriptTestGameWindow> mpWindow;
};

TEST_F(ScriptCursorTest, LookVisibilityAndPositionFollowTheTable) {
    ExpectCases({
        {"return CursorHidden()", {"true"}, {}},
        {"CursorHide(false) return CursorHidden()", {"false"}, {}},
        {"CursorHide(true) return CursorHidden()", {"true"}, {}},
        {"return CursorIsEnabled()", {"true"}, {}},
        {"CursorEnable(false) return CursorIsEnabled()", {"false"}, {}},
        {"CursorSetPos({x = 1.5, y = -2}) local p = CursorGetDevicePos() local q = CursorGetPos() "
         "return p.x, p.y, p.z, q.x, q.y",
         {"1600", "0", "0", "1", "0"},
         {}},
        {"CursorSetAtScreenCenter() local p = CursorGetDevicePos() return p.x, p.y", {"800", "450"}, {}},
        {"CursorSetPos() local p = CursorGetDevicePos() return p.x, p.y", {"0", "0"}, {}},
        {"CursorSetColor(1, 0.5) CursorSetSize(30) CursorSetOffset(2, 3)", {}, {}},
        {"return CursorGetTexture(5)", {"5", "nil"}, {}},
        {"return CursorReset(7)", {"7"}, {}},
        {"CursorSet('missing.prop') CursorSetTexture('missing.d3dtx')", {}, {}},
        {"CursorConfine(1, 2, 3)", {}, {{0, "", "Too many arguments:  3"}}},
        {"CursorConfine({x = 0.25, y = 0.25}, 'x') CursorConfine(1) CursorConfine() CursorConfine(false)", {}, {}},
    });
    EXPECT_EQ(GetCursorColor(), Color(1.0f, 0.5f, 0.0f, 0.0f));
    EXPECT_EQ(GetCursorSize(), 30.0f);
    EXPECT_EQ(GetCursorOffsetX(), 2.0f);
    EXPECT_EQ(GetCursorOffsetY(), 3.0f);
}

TEST_F(ScriptCursorTest, CursorSetTakesTheLookFromThePropertySet) {
    Handle<PropertySet> cursor = MakeSet("cursor.prop");
    cursor.GetObject()->SetKeyValue(Symbol(kCursorSizeKey), 40.0f, true);
    cursor.GetObject()->SetKeyValue(Symbol(kCursorColorKey), Color(0.0f, 1.0f, 0.0f, 1.0f), true);
    ASSERT_EQ(Returns("CursorSetOffset(5, 6) CursorSet('cursor.prop')"), std::vector<std::string>{});
    EXPECT_EQ(GetCursorSize(), 40.0f);
    EXPECT_EQ(GetCursorColor(), Color(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(GetCursorOffsetX(), 5.0f) << "a key the set lacks keeps its value";
    cursor.GetObject()->SetKeyValue(Symbol(kCursorSizeKey), 12.0f, true);
    ASSERT_EQ(Returns("CursorReset()"), std::vector<std::string>{});
    EXPECT_EQ(GetCursorSize(), 12.0f);
}

TEST_F(ScriptCursorTest, RaysStartAtTheSceneCameraAndNeedASceneWithACamera) {
    ExpectCases({
        {"local d = ScreenPosToWorldDir({x = 0.5, y = 0.5}) return d.x, d.y, d.z", {"0", "0", "1"}, {}},
        {"local d = ScreenPosToWorldDir({x = 0.5, y = 0.5}, 'room') return d.z", {"1"}, {}},
        {"local d = ScreenPosToWorldDir({x = 1, y = 0.5}) return d.x < 0, d.y, d.z > 0", {"true", "0", "true"}, {}},
        {"CursorSetAtScreenCenter() local d = CursorGet3DDirection() return d.x, d.y, d.z", {"0", "0", "1"}, {}},
        {"AgentSetPos('A', {x = 1, y = 2, z = 3}) local o = CursorGet3DOrigin('room') return o.x, o.y, o.z",
         {"1", "2", "3"},
         {}},
        {"local d = ScreenPosToWorldDir({x = 0.5, y = 0.5}, {}) return d.x, d.y, d.z",
         {"0", "0", "0"},
         {Error("test:1: Parameter at index 2 is not a valid Z4 object! (no script object)"), Error("Invalid Scene")}},
        {"CameraPop('A') local o = CursorGet3DOrigin() return o.x, o.y, o.z",
         {"0", "0", "0"},
         {Error("Scene 'room.scene' has no view Camera")}},
    });
}

TEST_F(ScriptCursorTest, PointOnAgentIsWhereTheCursorRayEntersTheSelectionBox) {
    ExpectCases({
        {"CursorSetAtScreenCenter() local p = CursorGetPointOnAgent('Box') return p.x, p.y, p.z",
         {"0", "0", "4.5"},
         {}},
        {"local first, agent = CursorGetAgent(9) return first, AgentGetName(agent)", {"9", "\"Box\""}, {}},
        {"local p = CursorGetPointOnAgent('Lamp') return p.x, p.y, p.z", {"0", "0", "0"}, {}},
        {"AgentSetPos('Box', {x = 0, y = 0, z = -5}) local p = CursorGetPointOnAgent('Box') return p.x, p.y, p.z",
         {"0", "0", "0"},
         {}},
        // The camera inside the box: the camera's own position.
        {"AgentSetPos('A', {x = 0, y = 0, z = -5.2}) local p = CursorGetPointOnAgent('Box') return p.x, p.y, p.z",
         {"0", "0", "-5.1999998092651"},
         {}},
        {"CursorSetPos({x = 0, y = 0}) return CursorGetAgent()", {"nil"}, {}},
    });
}

TEST_F(ScriptCursorTest, RolloverCallbacksAndResetMakeTheAgentRolledOntoAgain) {
    Ptr<Agent> box = Find("Box");
    ASSERT_NE(box->GetNode()->GetObjData<Rollover>(Symbol(), true), nullptr);
    ASSERT_EQ(Returns("RolloverSetRolledOnCallback('OnOn') RolloverSetRolledOffCallback('OnOff')"),
              std::vector<std::string>{});
    Rollover::TrackRollover(box.Get());
    Rollover::TrackRollover(box.Get());
    ASSERT_EQ(Returns("RolloverResetStatus()"), std::vector<std::string>{});
    EXPECT_EQ(Rollover::GetRolledOverAgent(), nullptr);
    Rollover::TrackRollover(box.Get());
    Rollover::TrackRollover(nullptr);
    EXPECT_EQ(Returns("return log"), std::vector<std::string>{"\"on:Box;on:Box;off:Box;\""});
}

TEST_F(ScriptCursorTest, RolloverTextAndSwitchedKeysReadTheAgentsSets) {
    PropertySet& box = PropsOf("Box");
    box.SetKeyValue(Symbol("Rollover Text"), String("Open the box"), true);
    box.SetKeyValue(Symbol("Text Color"), Color(0.0f, 0.0f, 1.0f, 1.0f), true);
    box.SetKeyValue(Symbol("Rollover Text Color"), Color(1.0f, 0.0f, 0.0f, 1.0f), true);
    box.SetKeyValue(Symbol("Rollover Mesh"), Handle<D3DMesh>(String("lid_open.d3dmesh")), true);
    PropertySet& boxScene = *Find("Box")->GetSceneProperties().GetObject();
    boxScene.SetKeyValue(Symbol("Text Color"), Color(0.0f, 1.0f, 0.0f, 1.0f), true);
    PropertySet& lamp = PropsOf("Lamp");
    lamp.SetKeyValue(Symbol("Text Color"), Color(0.5f, 0.5f, 0.5f, 1.0f), true);

    ExpectCases({
        {"return RolloverGetText('Box'), RolloverGetText('Lamp'), RolloverGetText('Nobody')",
         {"\"Open the box\"", "nil", "nil"},
         {}},
        {"RolloverEnableTextColor('Lamp', true) RolloverEnableTextBackgroundColor('Box', true) "
         "RolloverEnableTextColor('Nobody', true)",
         {},
         {}},
    });
    Color color;
    ASSERT_TRUE(lamp.GetKeyValue(Symbol("Text Color"), color, false));
    EXPECT_EQ(color, Color(0.5f, 0.5f, 0.5f, 1.0f)) << "no rollover colour: unchanged";
    EXPECT_FALSE(box.ExistKey(Symbol("Text Background Color"), false));

    ASSERT_EQ(Returns("RolloverEnableTextColor('Box', true)"), std::vector<std::string>{});
    ASSERT_TRUE(box.GetKeyValue(Symbol("Text Color"), color, false));
    EXPECT_EQ(color, Color(1.0f, 0.0f, 0.0f, 1.0f));
    box.SetKeyValue(Symbol("Text Color"), Color(0.2f, 0.2f, 0.2f, 1.0f), true);
    ASSERT_EQ(Returns("RolloverEnableTextColor('Box', false)"), std::vector<std::string>{});
    ASSERT_TRUE(box.GetKeyValue(Symbol("Text Color"), color, false));
    EXPECT_EQ(color, Color(0.0f, 1.0f, 0.0f, 1.0f)) << "off puts back what the scene gave";

    ASSERT_EQ(Returns("RolloverEnableRolloverMesh('Box', true)"), std::vector<std::string>{});
    Handle<D3DMesh> mesh;
    ASSERT_TRUE(box.GetKeyValue(Symbol("D3D Mesh"), mesh, false));
    EXPECT_EQ(mesh.GetObjectName(), "lid_open.d3dmesh");
}

} // namespace
