// Static meshes drawn through their triangle octrees, as the player sees them: a box and a floor
// whose sets carry an octree draw exactly the pixels of the same meshes without one, wherever
// the camera looks, while the octree leaves out more of the floor the further the camera turns
// away from it.
#include "ScenePictureFixture.h"

#include "render/RenderDevice.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

class OctreePictureTest : public ScenePictureFixture {
protected:
    static constexpr std::int32_t kWidth = 160;
    static constexpr std::int32_t kHeight = 120;

    // Four shapes, each without ("box", "floor") and with an octree ("box_tree", "floor_tree"),
    // in a 4 x 4 checker of four colours: a box of half size 0.5 at z = 3 and a floor of 16 x 16
    // quads, 8 units wide, one below the eye at z = 4. All hidden; the camera at the origin.
    void StartShapes() {
        std::string agents = "AgentCreate('Cam', 'module_camera.prop', {x = 0, y = 0, z = 0})\n"
                             "CameraActivate('Cam')\n";
        for (const char* shape : {"box", "box_tree", "floor", "floor_tree"}) {
            const bool box = std::string(shape).rfind("box", 0) == 0;
            agents += std::string("AgentCreate('") + shape + "', '" + shape + ".prop', " +
                      (box ? "{x = 0, y = 0, z = 3}" : "{x = 0, y = -1, z = 4}") + ")\nAgentHide('" + shape +
                      "', true)\n";
        }
        WriteGame(kWidth, kHeight, agents);
        std::vector<std::uint32_t> checker;
        const std::uint32_t colours[] = {0xFFE04020u, 0xFF20A040u, 0xFF3050D0u, 0xFFE0D040u};
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x)
                checker.push_back(colours[(x + 2 * y) % 4]);
        }
        WriteTexture("checker.d3dtx", 4, 4, checker);
        for (bool octree : {false, true}) {
            D3DMesh box = MeshBuilder::TexturedBox("box", "checker.d3dtx", 0.5f);
            D3DMesh floor = MeshBuilder::TexturedGrid("floor", "checker.d3dtx", 4.0f, 16);
            if (octree) {
                ASSERT_TRUE(MeshBuilder::BuildOctree(box, 0));
                ASSERT_TRUE(MeshBuilder::BuildOctree(floor, 0));
            }
            WriteMeshClass(octree ? "box_tree" : "box", box);
            WriteMeshClass(octree ? "floor_tree" : "floor", floor);
        }
        StartGame();
    }

    // The shape alone in view, the camera turned by the degrees given about x and y.
    PictureTest::Picture Look(const std::string& shape, float pitch, float yaw) {
        std::ostringstream script;
        script << "AgentSetRot('Cam', {x = " << pitch << ", y = " << yaw << ", z = 0})\n";
        for (const char* other : {"box", "box_tree", "floor", "floor_tree"})
            script << "AgentHide('" << other << "', " << (shape == other ? "false" : "true") << ")\n";
        RunScript(script.str());
        RunDrawnFrames(1);
        return Read();
    }

    // Both forms of the shape from the same view draw the same pixels; the figures of the form
    // with the octree.
    RenderDevice::OctreeStatistics ExpectSamePicture(const std::string& shape, float pitch, float yaw) {
        const PictureTest::Picture plain = Look(shape, pitch, yaw);
        const PictureTest::ColorBox drawn = PictureTest::FindContentBox(plain, PictureTest::Rgb(0, 0, 0));
        EXPECT_FALSE(drawn.IsEmpty()) << PictureTest::SaveForInspection(plain);
        const PictureTest::Picture tree = Look(shape + "_tree", pitch, yaw);
        const RenderDevice::OctreeStatistics figures = RenderDevice::GetDrawStatistics().mOctrees;
        const PictureTest::Difference difference = PictureTest::Compare(tree, plain, 0);
        EXPECT_EQ(difference.mDifferent, 0)
            << "without the octree " << PictureTest::SaveForInspection(plain, ".plain") << ", with it "
            << PictureTest::SaveForInspection(tree, ".tree") << ", the difference "
            << PictureTest::SaveForInspection(difference.mImage, ".diff");
        return figures;
    }
};

// In full view the box's tree draws the set whole; cut by the picture's edge, it draws the
// nodes in view, and the pixels are the same either way.
TEST_F(OctreePictureTest, ABoxWithAnOctreeIsDrawnLikeTheSameBoxWithoutOne) {
    StartShapes();
    struct Case {
        const char* mName;
        float mYaw;
        bool mbWhole;
    };
    const Case cases[] = {
        {"in full view", 0.0f, true}, {"cut by the left edge", 30.0f, false}, {"cut by the right edge", -30.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const RenderDevice::OctreeStatistics figures = ExpectSamePicture("box", 0.0f, c.mYaw);
        if (c.mbWhole) {
            EXPECT_EQ(figures.mNodesDrawn, 1u);
            EXPECT_EQ(figures.mTrianglesDrawn, 12u);
            EXPECT_EQ(figures.mNodesCulled, 0u);
        } else {
            EXPECT_GT(figures.mNodesCulled, 0u);
        }
    }
}

// Turning from the floor's middle toward its side, the camera sees less of it: the octree culls
// more nodes at every step, and the floor is drawn as it is without the octree.
TEST_F(OctreePictureTest, AsTheCameraTurnsAwayTheFloorsOctreeCullsMoreAndDrawsTheSamePicture) {
    StartShapes();
    std::vector<std::uint32_t> culled;
    std::vector<std::uint32_t> drawn;
    for (float yaw : {0.0f, 20.0f, 40.0f, 60.0f, 80.0f}) {
        SCOPED_TRACE("turned " + std::to_string(yaw) + " degrees");
        const RenderDevice::OctreeStatistics figures = ExpectSamePicture("floor", 30.0f, yaw);
        culled.push_back(figures.mNodesCulled);
        drawn.push_back(figures.mTrianglesDrawn);
    }
    for (std::size_t i = 1; i < culled.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(culled[i], culled[i - 1]);
        EXPECT_LE(drawn[i], drawn[i - 1]);
    }
    EXPECT_GT(culled.back(), culled.front());
    EXPECT_LT(drawn.back(), drawn.front());
}

} // namespace
