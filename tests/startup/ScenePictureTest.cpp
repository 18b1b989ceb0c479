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
using PictureTest::Picture;

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

// Twice the signed area of the triangle o, a, b.
float Cross(const Point& o, const Point& a, const Point& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The area and perimeter of the convex hull of the points.
void HullAreaAndPerimeter(std::vector<Point> points, float* area, float* perimeter) {
    std::sort(points.begin(), points.end(),
              [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Point> hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0f)
            --k;
        hull[k++] = points[i];
    }
    for (std::size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0.0f)
            --k;
        hull[k++] = points[i - 1];
    }
    hull.resize(k - 1);
    *area = 0.0f;
    *perimeter = 0.0f;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const Point& a = hull[i];
        const Point& b = hull[(i + 1) % hull.size()];
        *area += 0.5f * (a.x * b.y - b.x * a.y);
        *perimeter += std::hypot(b.x - a.x, b.y - a.y);
    }
    *area = std::fabs(*area);
}

std::string Vector(float x, float y, float z) {
    std::ostringstream text;
    text << "{x = " << x << ", y = " << y << ", z = " << z << "}";
    return text.str();
}

struct Placement {
    float mCamera[3];
    float mCameraTurn[3]; // degrees about x, y, z
    float mFieldOfView;
    float mCrate[3];
};

// The cameras, fields of view and crate places of the table: looking along +z from near and
// far, turned towards a crate off the axis, wide and narrow.
constexpr Placement kPlacements[] = {
    {{0, 0, -1}, {0, 0, 0}, 60, {0, 0, 1}},     {{0, 0, -1}, {0, 0, 0}, 60, {1, 0, 1}},
    {{0, 0, -1}, {0, 0, 0}, 60, {0, 1, 1}},     {{0, 0, -6}, {0, 0, 0}, 60, {0, 0, 1}},
    {{0, 0, -6}, {0, 0, 0}, 60, {1, 0, 1}},     {{0, 0, -6}, {0, 0, 0}, 60, {0, 1, 1}},
    {{0, 0, -6}, {0, 0, 0}, 30, {1, 0, 1}},     {{0, 0, -1}, {0, 0, 0}, 100, {0, 1, 1}},
    {{0, 0, -1}, {0, 25, 0}, 60, {1, 0, 1}},    {{0, 0.5f, -4}, {10, 0, 5}, 45, {0.5f, -0.5f, 1}},
    {{2, 1, -3}, {-12, -20, 0}, 70, {0, 0, 1}}, {{0, 0, -6}, {0, 0, 0}, 60, {3.5f, 0, 1}},
};

struct WindowSize {
    std::int32_t mWidth;
    std::int32_t mHeight;
};

class CrateProjectionTest : public ScenePictureFixture, public ::testing::WithParamInterface<WindowSize> {};

// For every placement the crate is drawn exactly where the engine's screen mapping puts its
// corners (to a pixel), filled wherever its faces turned to the camera cover the screen, and in
// the texture's own colour (a scene without lights shows it unlit).
TEST_P(CrateProjectionTest, TheDrawnCrateCoversItsCornersAsTheEngineMapsThem) {
    const WindowSize size = GetParam();
    WriteGame(size.mWidth, size.mHeight,
              "AgentCreate('Cam', 'module_camera.prop', {x = 0, y = 0, z = 0})\n"
              "CameraActivate('Cam')\n"
              "AgentCreate('Crate', 'crate.prop', {x = 0, y = 0, z = 1})\n");
    StartGame();
    const float width = static_cast<float>(size.mWidth);
    const float height = static_cast<float>(size.mHeight);
    for (const Placement& place : kPlacements) {
        std::ostringstream trace;
        trace << "camera at " << Vector(place.mCamera[0], place.mCamera[1], place.mCamera[2]) << " turned "
              << Vector(place.mCameraTurn[0], place.mCameraTurn[1], place.mCameraTurn[2]) << ", field of view "
              << place.mFieldOfView << ", crate at " << Vector(place.mCrate[0], place.mCrate[1], place.mCrate[2]);
        SCOPED_TRACE(trace.str());
        RunScript("AgentSetPos('Cam', " + Vector(place.mCamera[0], place.mCamera[1], place.mCamera[2]) + ")\n" +
                  "AgentSetRot('Cam', " + Vector(place.mCameraTurn[0], place.mCameraTurn[1], place.mCameraTurn[2]) +
                  ")\n" + "AgentSetProperty('Cam', 'Field of View', " + std::to_string(place.mFieldOfView) + ")\n" +
                  "AgentSetPos('Crate', " + Vector(place.mCrate[0], place.mCrate[1], place.mCrate[2]) + ")\n");
        RunFrames(1);
        const Picture picture = Read();
        ASSERT_EQ(picture.mWidth, size.mWidth);
        ASSERT_EQ(picture.mHeight, size.mHeight);

        // The corners as the engine maps them, in pixels.
        std::vector<Point> corners;
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        for (int corner = 0; corner < 8; ++corner) {
            const float x = place.mCrate[0] + ((corner & 1) != 0 ? 0.25f : -0.25f);
            const float y = place.mCrate[1] + ((corner & 2) != 0 ? 0.25f : -0.25f);
            const float z = place.mCrate[2] + ((corner & 4) != 0 ? 0.25f : -0.25f);
            const std::vector<std::string> mapped =
                RunScript("local p = CameraGetScreenPosFromWorldPos('Cam', " + Vector(x, y, z) + ") return p.x, p.y");
            ASSERT_EQ(mapped.size(), 2u) << mLog;
            const Point p{std::strtof(mapped[0].c_str(), nullptr) * width,
                          std::strtof(mapped[1].c_str(), nullptr) * height};
            corners.push_back(p);
            left = std::min(left, p.x), right = std::max(right, p.x);
            top = std::min(top, p.y), bottom = std::max(bottom, p.y);
        }
        const ColorBox drawn = FindColorBox(picture, kCrateTexel, 2);
        const bool inside = left >= 0.0f && right <= width && top >= 0.0f && bottom <= height;
        // Off the screen, nothing is drawn.
        if (right < 0.0f || left > width || bottom < 0.0f || top > height) {
            EXPECT_TRUE(drawn.IsEmpty()) << drawn << " " << PictureTest::SaveForInspection(picture);
            continue;
        }
        ASSERT_FALSE(drawn.IsEmpty()) << PictureTest::SaveForInspection(picture);
        const auto clamp = [](float value, float high) { return std::clamp(value, 0.0f, high); };
        EXPECT_NEAR(drawn.mLeft, clamp(left, width), 1.0f) << PictureTest::SaveForInspection(picture);
        EXPECT_NEAR(drawn.mRight, clamp(right, width), 1.0f);
        EXPECT_NEAR(drawn.mTop, clamp(top, height), 1.0f);
        EXPECT_NEAR(drawn.mBottom, clamp(bottom, height), 1.0f);

        // AgentGetScreenPos puts the crate's centre on a drawn pixel of the crate.
        float x = 0.0f;
        float y = 0.0f;
        ASSERT_TRUE(ScreenPos("Crate", &x, &y)) << mLog;
        if (x >= 0.0f && x < 1.0f && y >= 0.0f && y < 1.0f) {
            EXPECT_LE(PictureTest::ColorDistance(
                          picture.At(static_cast<std::int32_t>(x * width), static_cast<std::int32_t>(y * height)),
                          kCrateTexel),
                      2);
        }

        // Every face turned to the camera is drawn: the crate fills the hull of its corners.
        if (inside) {
            float area = 0.0f;
            float perimeter = 0.0f;
            HullAreaAndPerimeter(corners, &area, &perimeter);
            EXPECT_NEAR(static_cast<float>(drawn.mCount), area, perimeter) << PictureTest::SaveForInspection(picture);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, CrateProjectionTest,
                         ::testing::Values(WindowSize{160, 120}, WindowSize{192, 108}, WindowSize{120, 160}),
                         [](const ::testing::TestParamInfo<WindowSize>& param) {
                             return std::to_string(param.param.mWidth) + "x" + std::to_string(param.param.mHeight);
                         });

} // namespace
