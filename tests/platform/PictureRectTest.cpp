// The picture's rectangle in a window and the pointer's way into it.
#include "platform/PictureRect.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct FitCase {
    int32_t mAreaWidth;
    int32_t mAreaHeight;
    int32_t mPictureWidth;
    int32_t mPictureHeight;
    WindowRect mShown;
};

TEST(PictureRectTest, ThePictureKeepsItsShapeCentredBetweenBars) {
    const FitCase cases[] = {
        {1024, 768, 1024, 768, {0, 0, 1024, 768}},              // same size: no bars
        {1280, 720, 1024, 768, {160, 0, 1120, 720}},            // wide screen: bars left and right
        {1920, 1080, 1024, 768, {240, 0, 1680, 1080}},          // larger: scaled up
        {1024, 1024, 1024, 768, {0, 128, 1024, 896}},           // tall: bars above and below
        {1281, 720, 1024, 768, {160, 0, 1120, 720}},            // an odd spare pixel goes right
        {2560, 1440, 1280, 720, {0, 0, 2560, 1440}},            // a high-density drawable of the same shape
        {640, 480, 1920, 1080, {0, 60, 640, 420}},              // scaled down
        {0, 768, 1024, 768, {0, 0, 0, 768}},                    // no area
        {800, 600, 0, 0, {0, 0, 800, 600}},                     // no picture: the whole area
        {60000, 40000, 40000, 60000, {16667, 0, 43333, 40000}}, // products beyond 2^31
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mAreaWidth << "x" << c.mAreaHeight << " showing " << c.mPictureWidth << "x"
                                        << c.mPictureHeight);
        EXPECT_EQ(FitPictureRect(c.mAreaWidth, c.mAreaHeight, c.mPictureWidth, c.mPictureHeight), c.mShown);
    }
}

TEST(PictureRectTest, ThePointerTakesThePicturePixelUnderItAndTheEdgeOverTheBars) {
    // A 1024 x 768 picture on a 1280 x 720 screen: 960 x 720 from x 160.
    const WindowRect shown = FitPictureRect(1280, 720, 1024, 768);
    struct {
        double mX, mY;
        WindowPoint mPixel;
    } const cases[] = {
        {300.5, 300.5, {149, 320}},   // (300.5 - 160) * 1024 / 960, 300.5 * 768 / 720
        {160.5, 0.5, {0, 0}},         // the picture's first pixel
        {1119.5, 719.5, {1023, 767}}, // its last
        {10.5, 300.5, {0, 320}},      // over the left bar: the left edge
        {1200.5, 300.5, {1023, 320}}, // over the right bar: the right edge
        {-40.0, -40.0, {0, 0}},       // beyond the window
        {5000.0, 5000.0, {1023, 767}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mX << ", " << c.mY);
        EXPECT_EQ(AreaToPicturePixel(shown, 1024, 768, c.mX, c.mY), c.mPixel);
    }
}

// Shown at its size or larger, every picture pixel has window pixels of its own.
TEST(PictureRectTest, APicturePixelsMiddleLeadsBackToThatPixel) {
    struct {
        int32_t mAreaWidth, mAreaHeight, mPictureWidth, mPictureHeight;
    } const cases[] = {
        {1024, 768, 1024, 768}, {1920, 1080, 1024, 768}, {1366, 768, 1280, 720}, {2560, 1440, 1024, 768}};
    for (const auto& c : cases) {
        const WindowRect shown = FitPictureRect(c.mAreaWidth, c.mAreaHeight, c.mPictureWidth, c.mPictureHeight);
        for (int32_t x = 0; x < c.mPictureWidth; x += 7) {
            const int32_t y = x * c.mPictureHeight / c.mPictureWidth;
            double areaX = 0.0;
            double areaY = 0.0;
            PicturePixelToArea(shown, c.mPictureWidth, c.mPictureHeight, x, y, &areaX, &areaY);
            // The area pixel that holds that point (the pointer sits on whole pixels).
            const WindowPoint back =
                AreaToPicturePixel(shown, c.mPictureWidth, c.mPictureHeight, static_cast<int32_t>(areaX) + 0.5,
                                   static_cast<int32_t>(areaY) + 0.5);
            ASSERT_EQ(back, (WindowPoint{x, y})) << c.mAreaWidth << "x" << c.mAreaHeight << " at " << x;
        }
    }
}

} // namespace
