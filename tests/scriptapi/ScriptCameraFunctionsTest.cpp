// The camera family: the camera stack of the scene with its change functions, the field of
// view, screen positions, the navigation keys and settling.
#include "SceneScriptFixture.h"

#include "chore/AnimOrChore.h"
#include "motion/NavCam.h"
#include "scriptapi/ScriptArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The scene "room.scene" with the cameras A and B and the plain agent Lamp; scripts hear camera
// changes through OnCamera, which appends the camera's name and ";" to the global changes.
class ScriptCameraFunctionsTest : public SceneScriptFixture {
protected:
    ScriptCameraFunctionsTest() {
        lua_register(ScriptManager::GetState(), "AgentName", &AgentName);
        OpenScene("room", {{"A", mCameraClass}, {"B", mCameraClass}, {"Lamp", mPlainClass}});
        Returns("changes = '' function OnCamera(name) changes = changes .. name .. ';' end "
                "SceneAddOnCameraChangeCallback('room', 'OnCamera')");
        mpConsole->Clear();
    }

    static int AgentName(lua_State* L) {
        Ptr<Agent> agent = ScriptApi::ToAgent(L, 1);
        if (agent == nullptr)
            lua_pushnil(L);
        else
            lua_pushstring(L, agent->GetName().c_str());
        return 1;
    }

    template <class T> static T KeyOf(const char* agent, const char* key) {
        T value{};
        Find(agent)->GetRuntimeProperties()->GetKeyValue(Symbol(key), value, false);
        return value;
    }

    static ConsoleLine NotACamera(const std::string& name) { return Error("Agent \"" + name + "\" is not a camera."); }
};

TEST_F(ScriptCameraFunctionsTest, PushesAndPopsChangeTheCurrentCameraOnlyFromTheTop) {
    ExpectCases({
        {"CameraPush('A') CameraPush('B') local first = AgentName(SceneGetCamera('room')) CameraPop('A') "
         "return first, AgentName(SceneGetCamera('room')), changes",
         {"\"B\"", "\"B\"", "\"A;B;\""},
         {}},
        {"changes = '' CameraPop('B') CameraPop('B') return SceneGetCamera('room'), changes", {"nil", "\"\""}, {}},
        {"CameraPush('A') CameraPush('B') CameraPush('A') CameraPush('A') changes = '' CameraPop('A') "
         "return AgentName(SceneGetCamera('room')), changes",
         {"\"B\"", "\"B;\""},
         {}},
        {"changes = '' CameraPop('B') return AgentName(SceneGetCamera('room')), changes", {"\"A\"", "\"A;\""}, {}},
        {"CameraPush('Lamp') CameraPop('Lamp') CameraPush('Nobody') return AgentName(SceneGetCamera('room'))",
         {"\"A\""},
         {NotACamera("Lamp"), NotACamera("Lamp")}},
        {"return SceneGetCamera(nil)", {"nil"}, {}},
    });
}

TEST_F(ScriptCameraFunctionsTest, ActivatingTheOnlyCameraTellsNothingButStillHoldsTheNextFrame) {
    EXPECT_EQ(Returns("CameraPush('A') CameraPush('B') changes = '' CameraActivate('A') "
                      "return changes, AgentName(SceneGetCamera('room'))"),
              (std::vector<std::string>{"\"A;\"", "\"A\""}));
    EXPECT_EQ(RenderCounters::GetRenderDelay(), 1);
    RenderCounters::SetRenderDelay(0);
    EXPECT_EQ(Returns("changes = '' CameraActivate('A') CameraPop('A') return changes, SceneGetCamera('room')"),
              (std::vector<std::string>{"\"\"", "nil"}));
    EXPECT_EQ(RenderCounters::GetRenderDelay(), 1);
    RenderCounters::SetRenderDelay(0);
    EXPECT_EQ(Returns("CameraActivate('Lamp') CameraActivate('Nobody')"), std::vector<std::string>{});
    EXPECT_EQ(RenderCounters::GetRenderDelay(), 0);
    EXPECT_EQ(mpConsole->Lines(), std::vector<ConsoleLine>{NotACamera("Lamp")});
}

TEST_F(ScriptCameraFunctionsTest, FieldOfViewAndScreenPositionsNeedACamera) {
    ExpectCases({
        {"local before = CameraGetFOV('A') CameraSetFOV('A', 45) return before, CameraGetFOV('A'), CameraGetFOV('B')",
         {"60", "45", "60"},
         {}},
        {"CameraSetFOV('Lamp', 10) return CameraGetFOV('Lamp')", {"0"}, {NotACamera("Lamp"), NotACamera("Lamp")}},
        {"CameraSetFOV('Nobody', 10) return CameraGetFOV('Nobody'), CameraGetFOV()",
         {"0", "0"},
         {Error("test:1: Parameter at index 1 is not a valid Z4 object! (no table)")}},
        {"local p = CameraGetScreenPosFromWorldPos('A', {x = 0, y = 0, z = 10}) return p.x, p.y, p.z",
         {"0.5", "0.5", "10"},
         {}},
        {"return CameraGetScreenPosFromWorldPos('Lamp', {x = 0, y = 0, z = 1})", {"nil"}, {NotACamera("Lamp")}},
        {"return CameraGetScreenPosFromWorldPos('Nobody', {x = 0, y = 0, z = 1})", {}, {}},
    });
}

TEST_F(ScriptCameraFunctionsTest, NavigationKeysAreWrittenIntoTheAgentsOwnSet) {
    ExpectCases({
        {"CameraSetNavTarget('A', 'Lamp') CameraSetNavTarget('A', 'Nobody') CameraSetNavTargetOffset('A', 1, 2, 3) "
         "CameraSetNavHome('Lamp', 4, 5, 6) CameraSetNavResetOnActivate('A', 1) CameraSetNavMode('A', 'eOrbit') "
         "CameraSetNavMode('A', 'eorbit') CameraSetNavMode('A', 'eScenePosition') CameraSetNavChore('B', 'walk') "
         "CameraSetNavHome('Nobody', 1, 1, 1)",
         {},
         {}},
    });
    EXPECT_EQ(KeyOf<String>("A", "NavCam - Target Agent"), "Lamp");
    EXPECT_EQ(KeyOf<Vector3>("A", "NavCam - Target Offset"), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(KeyOf<Vector3>("Lamp", "NavCam - Home Position"), Vector3(4.0f, 5.0f, 6.0f));
    EXPECT_TRUE(KeyOf<bool>("A", "NavCam - Reset on Activate"));
    EXPECT_EQ(KeyOf<NavCam::EnumMode>("A", "NavCam - Mode").mVal, NavCam::eOrbit);
    EXPECT_EQ(KeyOf<AnimOrChore>("B", "NavCam - Animation").mhChore.GetObjectName(), "walk.chore");

    Returns("CameraSetNavChore('B', nil) CameraSetNavMode('B', 'eAnimation_Pos_ProceduralLookAt')");
    EXPECT_TRUE(KeyOf<AnimOrChore>("B", "NavCam - Animation").mhChore.IsEmpty());
    EXPECT_EQ(KeyOf<NavCam::EnumMode>("B", "NavCam - Mode").mVal, NavCam::eAnimation_Pos_ProceduralLookAt);
}

TEST_F(ScriptCameraFunctionsTest, SettlingReachesTheNavigationCameraOfTheNode) {
    auto* navCam = static_cast<NavCam*>(GetMetaClassDescription<NavCam>()->New());
    ASSERT_NE(navCam, nullptr);
    Find("A")->GetNode()->AddObjData(navCam, Symbol());
    struct SettleCase {
        const char* mpSnippet;
        bool mbSettle;
    };
    for (const SettleCase& c :
         {SettleCase{"CameraSettle('A')", true}, SettleCase{"CameraSettle('A', false)", false},
          SettleCase{"CameraSettle('A', false, 1)", true}, SettleCase{"CameraSettle('A', nil)", false}}) {
        SCOPED_TRACE(c.mpSnippet);
        navCam->mbResetPending = !c.mbSettle;
        Returns(c.mpSnippet);
        EXPECT_EQ(navCam->mbResetPending, c.mbSettle);
    }
    ExpectCases({
        {"return CameraGetSettled('A'), CameraGetSettled('B'), CameraGetSettled('Nobody')",
         {"true", "true", "true"},
         {}},
    });
    navCam->mbMoving = true;
    ExpectCases({
        {"CameraSettle('B') CameraSettle('Nobody') return CameraGetSettled('A'), CameraGetSettled('Lamp')",
         {"false", "true"},
         {}},
    });
}

} // namespace
