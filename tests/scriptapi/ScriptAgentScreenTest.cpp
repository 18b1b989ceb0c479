// The agent family's screen members over a real scene and game window: projections, agents
// placed under screen positions and the cursor, agents found there, and camera questions.
#include "SceneScriptFixture.h"
#include "ScriptDisplayFixture.h"

#include "app/GameWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Values = std::vector<std::string>;

// The scene "room": camera A at the origin looking down +z, the selectable Box five units ahead,
// the plain Lamp at (1, 0, 3). The scene "dark" has no camera, only the selectable Crate. A game
// window of 1600 x 900 (the fixture's client rectangle).
class ScriptAgentScreenTest : public SceneScriptFixture {
protected:
    ScriptAgentScreenTest() {
        mpWindow = std::make_unique<ScriptTestGameWindow>(WindowRect{0, 0, 1600, 900});
        OpenScene("room", {{"A", mCameraClass}, {"Box", mBoxClass}, {"Lamp", mPlainClass}});
        OpenScene("dark", {{"Crate", mBoxClass}});
        EXPECT_EQ(Returns(kTextHelpers + std::string(R"(
            CameraPush('A')
            AgentSetPos('Box', {x=0, y=0, z=5})
            AgentSetPos('Lamp', {x=1, y=0, z=3}))")),
                  Values{});
        mpConsole->Clear();
    }
    ~ScriptAgentScreenTest() override {
        mpWindow.reset();
        GameWindow::SetCursorTracking(true);
        GameWindow::SetCursorDevicePos(-1, -1);
    }

    std::unique_ptr<ScriptTestGameWindow> mpWindow;
};

TEST_F(ScriptAgentScreenTest, WithoutACameraPositionsAreZeroAndScalesOne) {
    ExpectCases({
        {"return V(AgentGetScreenPos('Crate')), V(AgentGetSelectionScreenPos('Crate'))",
         {"\"0.000,0.000,0.000\"", "\"0.000,0.000,0.000\""},
         {}},
        {"return AgentGetPixelScale('Crate'), AgentGetCamera('Crate'), AgentIsOnScreen('Crate'), "
         "AgentGetWorldPosFromScreenPos('Crate', {x=0.5, y=0.5})",
         {"1", "nil", "false", "nil"},
         {}},
        {"return AgentGetScreenPos('nobody'), AgentGetSelectionScreenPos('nobody'), AgentGetPixelScale('nobody'), "
         "AgentGetCamera('nobody'), AgentIsOnScreen('nobody'), AgentIsUnderCursor('nobody'), "
         "AgentGetWorldPosFromCursorPos('nobody')",
         {"nil", "nil", "1", "nil", "false", "false", "nil"},
         {}},
    });
}

TEST_F(ScriptAgentScreenTest, TheCameraProjectsAgentsAndAnswersForThem) {
    ExpectCases({
        {"return V(AgentGetScreenPos('Box')), AgentGetName(AgentGetCamera('Box')), AgentIsOnScreen('Box')",
         {"\"0.500,0.500,5.000\"", "\"A\"", "true"},
         {}},
        // Right of the view is -x; below the middle is +y on the screen.
        {"local p = AgentGetScreenPos('Lamp') return p.x < 0.5, p.y, p.z", {"true", "0.5", "3"}, {}},
        {"local near = AgentGetPixelScale('Lamp') AgentSetPos('Lamp', {x=1, y=0, z=6}) "
         "return near > 0, string.format('%.3f', AgentGetPixelScale('Lamp') / near)",
         {"true", "\"2.000\""},
         {}},
        // A plain agent has no selection box to test.
        {"return AgentIsOnScreen('Lamp')", {"false"}, {}},
        {"AgentSetPos('Box', {x=0, y=0, z=-5}) return AgentIsOnScreen('Box')", {"false"}, {}},
    });
}

TEST_F(ScriptAgentScreenTest, SelectionScreenPosUsesTheCentreOfTheSelectionBox) {
    Returns("AgentSetProperty('Box', 'Extents Max', {x=0.5, y=2.5, z=0.5})");
    PropertySet::UpdateModifiedSets();
    EXPECT_EQ(Returns("local s, n = AgentGetSelectionScreenPos('Box'), AgentGetScreenPos('Box') "
                      "return s.x == n.x, s.y < n.y, n.y"),
              (Values{"true", "true", "0.5"}));
}

TEST_F(ScriptAgentScreenTest, ScreenPositionsBecomeWorldPositionsAtTheGivenOrNearDepth) {
    ExpectCases({
        {"return V(AgentGetWorldPosFromScreenPos('Box', {x=0.5, y=0.5}, 10))", {"\"0.000,0.000,10.000\""}, {}},
        {"return V(AgentGetWorldPosFromScreenPos('Box', {x=0.5, y=0.5}))", {"\"0.000,0.000,0.100\""}, {}},
        // Left of the client rectangle counts as its left edge.
        {"return V(AgentGetWorldPosFromScreenPos('Box', {x=-0.5, y=0.5}, 10)) == "
         "V(AgentGetWorldPosFromScreenPos('Box', {x=0, y=0.5}, 10))",
         {"true"},
         {}},
        {"AgentSetWorldPosFromScreenPos('Lamp', {x=0.5, y=0.5}) return V(AgentGetWorldPos('Lamp'))",
         {"\"0.000,0.000,0.100\""},
         {}},
        {"AgentSetWorldPosFromScreenPos('Lamp', {x=0.5, y=0.5}, 0) return V(AgentGetWorldPos('Lamp'))",
         {"\"0.000,0.000,0.000\""},
         {}},
        // Under a parent the local position is made to match.
        {"AgentAttach('Lamp', 'Box') AgentSetWorldPosFromScreenPos('Lamp', {x=0.5, y=0.5}, 2) "
         "return V(AgentGetWorldPos('Lamp')), V(AgentGetPos('Lamp'))",
         {"\"0.000,0.000,2.000\"", "\"0.000,0.000,-3.000\""},
         {}},
    });
    mpWindow.reset();
    ExpectCases({{"AgentSetWorldPosFromScreenPos('Lamp', {x=0.5, y=0.5}, 9) "
                  "return AgentGetWorldPosFromScreenPos('Box', {x=0.5, y=0.5}), V(AgentGetWorldPos('Lamp'))",
                  {"nil", "\"0.000,0.000,2.000\""},
                  {}}});
}

TEST_F(ScriptAgentScreenTest, TheCursorAndScreenPositionsFindAndPlaceAgents) {
    ExpectCases({
        {"CursorSetAtScreenCenter() local first, second, agent = AgentAtCursorPos(7, 'x') "
         "return first, second, AgentGetName(agent)",
         {"7", "\"x\"", "\"Box\""},
         {}},
        {"return AgentIsUnderCursor('Box'), AgentIsUnderCursor('Lamp'), AgentIsUnderCursor('Crate')",
         {"true", "false", "false"},
         {}},
        {"return AgentGetName(AgentAtScreenPos({x=0.5, y=0.5})), AgentAtScreenPos({x=0.1, y=0.1})",
         {"\"Box\"", "nil"},
         {}},
        // The cursor's point at the agent's own depth.
        {"return V(AgentGetWorldPosFromCursorPos('Box'))", {"\"0.000,0.000,5.000\""}, {}},
        {"AgentSetWorldPosFromCursorPos('Lamp') return V(AgentGetWorldPos('Lamp'))", {"\"0.000,0.000,3.000\""}, {}},
        {"CursorSetPos({x=0, y=0}) return AgentAtCursorPos(), AgentIsUnderCursor('Box')", {"nil", "false"}, {}},
    });
}

} // namespace
