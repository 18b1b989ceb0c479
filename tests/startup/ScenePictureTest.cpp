// What the player sees of a scene: the engine's own screen mapping (AgentGetScreenPos and the
// camera's world-to-screen function) against the picture OpenGL draws on Mesa.
#include "ScenePictureFixture.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

namespace {

using PictureTest::ColorBox;
using PictureTest::FindColorBox;

struct ScreenPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// Twice the signed area of the triangle o, a, b.
float Cross2D(const ScreenPoint& o, const ScreenPoint& a, const ScreenPoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The area and perimeter of the convex hull of the points.
void HullAreaAndPerimeter(std::vector<ScreenPoint> points, float* area, float* perimeter) {
    std::sort(points.begin(), points.end(),
              [](const ScreenPoint& a, const ScreenPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<ScreenPoint> hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && Cross2D(hull[k - 2], hull[k - 1], points[i]) <= 0.0f)
            --k;
        hull[k++] = points[i];
    }
    for (std::size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross2D(hull[k - 2], hull[k - 1], points[i - 1]) <= 0.0f)
            --k;
        hull[k++] = points[i - 1];
    }
    hull.resize(k - 1);
    *area = 0.0f;
    *perimeter = 0.0f;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const ScreenPoint& a = hull[i];
        const ScreenPoint& b = hull[(i + 1) % hull.size()];
        *area += 0.5f * (a.x * b.y - b.x * a.y);
        *perimeter += std::hypot(b.x - a.x, b.y - a.y);
    }
    *area = std::fabs(*area);
}

std::string LuaTable(float x, float y, float z) {
    std::ostringstream text;
    text << "{x = " << x << ", y = " << y << ", z = " << z << "}";
    return text.str();
}

struct CameraPlacement {
    float mCamera[3];
    float mCameraTurn[3]; // degrees about x, y, z
    float mFieldOfView;
    float mCrate[3];
};

// The cameras, fields of view and crate places of the table: looking along +z from near and
// far, turned towards a crate off the axis, wide and narrow.
constexpr CameraPlacement kPlacements[] = {
    {{0, 0, -1}, {0, 0, 0}, 60, {0, 0, 1}},     {{0, 0, -1}, {0, 0, 0}, 60, {1, 0, 1}},
    {{0, 0, -1}, {0, 0, 0}, 60, {0, 1, 1}},     {{0, 0, -6}, {0, 0, 0}, 60, {0, 0, 1}},
    {{0, 0, -6}, {0, 0, 0}, 60, {1, 0, 1}},     {{0, 0, -6}, {0, 0, 0}, 60, {0, 1, 1}},
    {{0, 0, -6}, {0, 0, 0}, 30, {1, 0, 1}},     {{0, 0, -1}, {0, 0, 0}, 100, {0, 1, 1}},
    {{0, 0, -1}, {0, 25, 0}, 60, {1, 0, 1}},    {{0, 0.5f, -4}, {10, 0, 5}, 45, {0.5f, -0.5f, 1}},
    {{2, 1, -3}, {-12, -20, 0}, 70, {0, 0, 1}}, {{0, 0, -6}, {0, 0, 0}, 60, {3.5f, 0, 1}},
};

struct PictureWindowSize {
    std::int32_t mWidth;
    std::int32_t mHeight;
};

// A rectangle of the picture in pixels.
struct PictureArea {
    float mX;
    float mY;
    float mWidth;
    float mHeight;
};

class CratePictureTest : public ScenePictureFixture {
protected:
    // The crate of half size 0.25 at centre, seen by the camera agent, is drawn in the picture
    // exactly where the engine maps its corners into the area (to a pixel), nothing of it when
    // they all lie off the area, and fills the hull of its corners (every face turned to the
    // camera is drawn) when they all lie on it.
    void ExpectCrateWhereMapped(const PictureTest::Picture& picture, const std::string& camera, const float centre[3],
                                const PictureArea& area, std::uint32_t color = kCrateTexel) {
        std::vector<ScreenPoint> corners;
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        for (int corner = 0; corner < 8; ++corner) {
            const float x = centre[0] + ((corner & 1) != 0 ? 0.25f : -0.25f);
            const float y = centre[1] + ((corner & 2) != 0 ? 0.25f : -0.25f);
            const float z = centre[2] + ((corner & 4) != 0 ? 0.25f : -0.25f);
            const std::vector<std::string> mapped = RunScript("local p = CameraGetScreenPosFromWorldPos('" + camera +
                                                              "', " + LuaTable(x, y, z) + ") return p.x, p.y");
            ASSERT_EQ(mapped.size(), 2u) << mLog;
            const ScreenPoint p{area.mX + std::strtof(mapped[0].c_str(), nullptr) * area.mWidth,
                                area.mY + std::strtof(mapped[1].c_str(), nullptr) * area.mHeight};
            corners.push_back(p);
            left = std::min(left, p.x), right = std::max(right, p.x);
            top = std::min(top, p.y), bottom = std::max(bottom, p.y);
        }
        const float areaRight = area.mX + area.mWidth;
        const float areaBottom = area.mY + area.mHeight;
        const ColorBox drawn = FindColorBox(picture, color, 2);
        if (right < area.mX || left > areaRight || bottom < area.mY || top > areaBottom) {
            EXPECT_TRUE(drawn.IsEmpty()) << drawn << " " << PictureTest::SaveForInspection(picture);
            return;
        }
        ASSERT_FALSE(drawn.IsEmpty()) << PictureTest::SaveForInspection(picture);
        EXPECT_NEAR(drawn.mLeft, std::clamp(left, area.mX, areaRight), 1.0f) << PictureTest::SaveForInspection(picture);
        EXPECT_NEAR(drawn.mRight, std::clamp(right, area.mX, areaRight), 1.0f);
        EXPECT_NEAR(drawn.mTop, std::clamp(top, area.mY, areaBottom), 1.0f);
        EXPECT_NEAR(drawn.mBottom, std::clamp(bottom, area.mY, areaBottom), 1.0f);
        if (left >= area.mX && right <= areaRight && top >= area.mY && bottom <= areaBottom) {
            float hull = 0.0f;
            float perimeter = 0.0f;
            HullAreaAndPerimeter(corners, &hull, &perimeter);
            EXPECT_NEAR(static_cast<float>(drawn.mCount), hull, perimeter) << PictureTest::SaveForInspection(picture);
        }
    }
};

class CrateProjectionTest : public CratePictureTest, public ::testing::WithParamInterface<PictureWindowSize> {};

// For every placement the crate is drawn exactly where the engine's screen mapping puts its
// corners, and AgentGetScreenPos puts its centre on it; in the texture's own colour (a scene
// without lights shows it unlit).
TEST_P(CrateProjectionTest, TheDrawnCrateCoversItsCornersAsTheEngineMapsThem) {
    const PictureWindowSize size = GetParam();
    WriteGame(size.mWidth, size.mHeight,
              "AgentCreate('Cam', 'module_camera.prop', {x = 0, y = 0, z = 0})\n"
              "CameraActivate('Cam')\n"
              "AgentCreate('Crate', 'crate.prop', {x = 0, y = 0, z = 1})\n");
    StartGame();
    const float width = static_cast<float>(size.mWidth);
    const float height = static_cast<float>(size.mHeight);
    for (const CameraPlacement& place : kPlacements) {
        std::ostringstream trace;
        trace << "camera at " << LuaTable(place.mCamera[0], place.mCamera[1], place.mCamera[2]) << " turned "
              << LuaTable(place.mCameraTurn[0], place.mCameraTurn[1], place.mCameraTurn[2]) << ", field of view "
              << place.mFieldOfView << ", crate at " << LuaTable(place.mCrate[0], place.mCrate[1], place.mCrate[2]);
        SCOPED_TRACE(trace.str());
        RunScript("AgentSetPos('Cam', " + LuaTable(place.mCamera[0], place.mCamera[1], place.mCamera[2]) + ")\n" +
                  "AgentSetRot('Cam', " + LuaTable(place.mCameraTurn[0], place.mCameraTurn[1], place.mCameraTurn[2]) +
                  ")\n" + "AgentSetProperty('Cam', 'Field of View', " + std::to_string(place.mFieldOfView) + ")\n" +
                  "AgentSetPos('Crate', " + LuaTable(place.mCrate[0], place.mCrate[1], place.mCrate[2]) + ")\n");
        RunFrames(1);
        const PictureTest::Picture picture = Read();
        ASSERT_EQ(picture.mWidth, size.mWidth);
        ASSERT_EQ(picture.mHeight, size.mHeight);
        ExpectCrateWhereMapped(picture, "Cam", place.mCrate, PictureArea{0.0f, 0.0f, width, height});

        float x = 0.0f;
        float y = 0.0f;
        ASSERT_TRUE(ScreenPos("Crate", &x, &y)) << mLog;
        if (x >= 0.0f && x < 1.0f && y >= 0.0f && y < 1.0f) {
            EXPECT_LE(PictureTest::ColorDistance(
                          picture.At(static_cast<std::int32_t>(x * width), static_cast<std::int32_t>(y * height)),
                          kCrateTexel),
                      2);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, CrateProjectionTest,
                         ::testing::Values(PictureWindowSize{160, 120}, PictureWindowSize{192, 108},
                                           PictureWindowSize{120, 160}),
                         [](const ::testing::TestParamInfo<PictureWindowSize>& param) {
                             return std::to_string(param.param.mWidth) + "x" + std::to_string(param.param.mHeight);
                         });

// The forced 16:9 picture in a 4:3 window: the view is drawn in the letterboxed band, where the
// screen mapping measures from, and the bars above and below stay black over the grey clear.
TEST_F(CratePictureTest, ALetterboxedViewDrawsInItsBandAsTheScreenMappingMeasuresIt) {
    mBackground = Color(0.25f, 0.25f, 0.25f, 1.0f);
    WriteGame(160, 120,
              "AgentCreate('Cam', 'module_camera.prop', {x = 0.5, y = 0, z = -2})\n"
              "CameraActivate('Cam')\n"
              "AgentCreate('Crate', 'crate.prop', {x = 0, y = 0.5, z = 1})\n"
              "RenderForce_16_by_9_AspectRatio()\n");
    StartGame();
    const PictureTest::Picture picture = Read();
    ASSERT_EQ(picture.mWidth, 160);
    // 160 / (16 / 9) = 90 rows, 15 above and 15 below.
    const float crate[3] = {0.0f, 0.5f, 1.0f};
    ExpectCrateWhereMapped(picture, "Cam", crate, PictureArea{0.0f, 15.0f, 160.0f, 90.0f});
    const std::uint32_t grey = PictureTest::Rgb(63, 63, 63);
    for (std::int32_t x : {0, 80, 159}) {
        EXPECT_EQ(picture.At(x, 14), 0xFF000000u) << x;
        EXPECT_LE(PictureTest::ColorDistance(picture.At(x, 15), grey), 1) << x;
        EXPECT_LE(PictureTest::ColorDistance(picture.At(x, 104), grey), 1) << x;
        EXPECT_EQ(picture.At(x, 105), 0xFF000000u) << x;
    }
}

// A viewport agent shows the scene again from its own camera in its rectangle: the crate that
// the main camera (turned away) does not see is drawn there, where the viewport's camera maps
// it into that rectangle.
TEST_F(CratePictureTest, AViewportDrawsTheSceneFromItsCameraInItsRectangle) {
    WriteModuleFile(RenderObject_Viewport::kModuleFile,
                    [](PropertySet& set) { RenderObject_Viewport::AddModuleKeys(set); });
    WriteClass("inset.prop", RenderObject_Viewport::kModuleFile, [](PropertySet& set) {
        set.SetKeyValue(Symbol("Viewport Origin"), Vector2(0.5f, 0.5f), true);
        set.SetKeyValue(Symbol("Viewport Size"), Vector2(0.5f, 0.5f), true);
        set.SetKeyValue(Symbol("Viewport Camera"), String("Far"), true);
    });
    WriteGame(160, 120,
              "AgentCreate('Cam', 'module_camera.prop', {x = 0, y = 0, z = -1}, {x = 0, y = 180, z = 0})\n"
              "CameraActivate('Cam')\n"
              "AgentCreate('Far', 'module_camera.prop', {x = 0.3, y = 0.2, z = -3})\n"
              "AgentCreate('Crate', 'crate.prop', {x = 0, y = 0, z = 1})\n"
              "AgentCreate('Inset', 'inset.prop')\n");
    StartGame();
    const PictureTest::Picture picture = Read();
    const float crate[3] = {0.0f, 0.0f, 1.0f};
    ExpectCrateWhereMapped(picture, "Far", crate, PictureArea{80.0f, 60.0f, 80.0f, 60.0f});
}

// Depth as the meshes carry it: the nearer crate hides the farther one where they overlap,
// whichever is drawn first, and a half-transparent crate shows what lies behind it half.
TEST_F(CratePictureTest, TheNearerCrateHidesTheFartherAndAHalfTransparentOneBlends) {
    mBackground = Color(0.5f, 0.5f, 0.5f, 1.0f);
    WriteGame(160, 120,
              "AgentCreate('Cam', 'module_camera.prop', {x = 0, y = 0, z = -1})\n"
              "CameraActivate('Cam')\n"
              "AgentCreate('Near', 'slate.prop', {x = 0.2, y = 0, z = 1})\n"
              "AgentCreate('Far', 'crate.prop', {x = 0, y = 0, z = 2})\n");
    StartGame();
    const auto pixelAt = [this](const PictureTest::Picture& picture, const char* agent) {
        float x = 0.0f;
        float y = 0.0f;
        EXPECT_TRUE(ScreenPos(agent, &x, &y)) << mLog;
        return picture.At(static_cast<std::int32_t>(x * 160.0f), static_cast<std::int32_t>(y * 120.0f));
    };
    PictureTest::Picture picture = Read();
    // The far crate's centre lies behind the near one.
    EXPECT_LE(PictureTest::ColorDistance(pixelAt(picture, "Far"), kSlateTexel), 2)
        << PictureTest::SaveForInspection(picture);
    EXPECT_FALSE(FindColorBox(picture, kCrateTexel, 2).IsEmpty());

    // Half transparent: half its own colour, half the far crate's behind it.
    RunScript("AgentSetProperty('Near', 'Render Constant Alpha', 0.5)");
    RunFrames(2);
    picture = Read();
    const std::uint32_t blended = pixelAt(picture, "Far");
    for (int shift : {16, 8, 0}) {
        const float expected = 0.5f * static_cast<float>(PictureTest::Channel(kSlateTexel, shift) +
                                                         PictureTest::Channel(kCrateTexel, shift));
        EXPECT_NEAR(PictureTest::Channel(blended, shift), expected, 2.0f) << PictureTest::SaveForInspection(picture);
    }
}

// The scene draws from its current camera through its camera layers: a pushed camera wins,
// and popping it gives the view back to the one below.
TEST_F(CratePictureTest, APushedCameraDrawsTheViewUntilItIsPopped) {
    WriteGame(160, 120,
              "AgentCreate('Cam', 'module_camera.prop', {x = 0, y = 0, z = -1})\n"
              "CameraActivate('Cam')\n"
              "AgentCreate('Side', 'module_camera.prop', {x = 3, y = 0, z = 1}, {x = 0, y = -90, z = 0})\n"
              "AgentCreate('Crate', 'crate.prop', {x = 0, y = 0, z = 1})\n");
    StartGame();
    const float crate[3] = {0.0f, 0.0f, 1.0f};
    {
        SCOPED_TRACE("the first camera");
        ExpectCrateWhereMapped(Read(), "Cam", crate, PictureArea{0.0f, 0.0f, 160.0f, 120.0f});
    }
    RunScript("CameraPush('Side')");
    RunFrames(2);
    {
        SCOPED_TRACE("the pushed camera");
        ExpectCrateWhereMapped(Read(), "Side", crate, PictureArea{0.0f, 0.0f, 160.0f, 120.0f});
    }
    RunScript("CameraPop('Side')");
    RunFrames(2);
    {
        SCOPED_TRACE("after the pop");
        ExpectCrateWhereMapped(Read(), "Cam", crate, PictureArea{0.0f, 0.0f, 160.0f, 120.0f});
    }
}

// A half-transparent crate seen from afar blends every pixel of its faces over the grey clear:
// its alpha of one half passes the alpha test of its blend mode (greater than 127) everywhere.
TEST_F(CratePictureTest, AHalfTransparentCrateBlendsEveryPixelOfItsFaces) {
    mBackground = Color(0.5f, 0.5f, 0.5f, 1.0f);
    WriteGame(320, 240,
              "AgentCreate('Cam', 'module_camera.prop', {x = 0.3, y = 1.5, z = -4}, {x = 15, y = 5, z = 0})\n"
              "CameraActivate('Cam')\n"
              "AgentCreate('Glass', 'slate.prop', {x = 0.2, y = 0, z = 1})\n"
              "AgentSetProperty('Glass', 'Render Constant Alpha', 0.5)\n");
    StartGame();
    const PictureTest::Picture picture = Read();
    const std::uint32_t grey = PictureTest::Rgb(127, 127, 127);
    const std::uint32_t blended = PictureTest::Rgb((PictureTest::Channel(kSlateTexel, 16) + 127) / 2,
                                                   (PictureTest::Channel(kSlateTexel, 8) + 127) / 2,
                                                   (PictureTest::Channel(kSlateTexel, 0) + 127) / 2);
    // Nothing but the blend differs from the clear, and the blend fills the crate's outline.
    EXPECT_EQ(FindColorBox(picture, blended, 2).mCount, PictureTest::FindContentBox(picture, grey, 2).mCount);
    const float crate[3] = {0.2f, 0.0f, 1.0f};
    ExpectCrateWhereMapped(picture, "Cam", crate, PictureArea{0.0f, 0.0f, 320.0f, 240.0f}, blended);
}

} // namespace
