#include "platform/HeadlessRenderBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

RenderPresentParams Params(std::int32_t width, std::int32_t height) {
    RenderPresentParams params;
    params.mBackBufferWidth = width;
    params.mBackBufferHeight = height;
    return params;
}

TEST(HeadlessRenderBackend, AResetWaitsUntilEveryDefaultPoolTextureIsGone) {
    HeadlessRenderBackend backend;
    ASSERT_EQ(backend.CreateDevice(Params(8, 8)), eRenderOk);
    const RenderTextureId managed = backend.CreateTexture(4, 4, 1, eRenderFormatA8R8G8B8, eRenderPoolManaged);
    const RenderTextureId target = backend.CreateTexture(4, 4, 1, eRenderFormatA8R8G8B8, eRenderPoolDefault);
    ASSERT_NE(managed, 0u);
    ASSERT_NE(target, 0u);
    backend.LoseDevice();
    EXPECT_EQ(backend.Present(), eRenderDeviceLost);
    EXPECT_EQ(backend.TestCooperativeLevel(), eRenderDeviceNotReset);
    EXPECT_EQ(backend.ResetDevice(Params(16, 8)), eRenderFailed);
    backend.ReleaseTexture(target);
    EXPECT_EQ(backend.ResetDevice(Params(16, 8)), eRenderOk);
    EXPECT_EQ(backend.TestCooperativeLevel(), eRenderOk);
    EXPECT_NE(backend.FindTexture(managed), nullptr);
    std::int32_t width = 0;
    backend.GetBackBufferSize(&width, nullptr);
    EXPECT_EQ(width, 16);

    backend.ReleaseDevice();
    EXPECT_EQ(backend.GetLiveTextureCount(), 0);
    EXPECT_EQ(backend.TestCooperativeLevel(), eRenderFailed);
}

TEST(HeadlessRenderBackend, AClearFillsTheViewportClippedToTheBackBuffer) {
    HeadlessRenderBackend backend;
    ASSERT_EQ(backend.CreateDevice(Params(4, 3)), eRenderOk);
    backend.SetViewport({-2, 1, 0x7FFFFFFF, 5, 0.0f, 1.0f});
    backend.Clear(kRenderClearTarget, 0xAABBCCDDu, 1.0f, 0);
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(backend.GetBackBufferPixel(x, y), y >= 1 ? 0xAABBCCDDu : 0u) << x << "," << y;
    }
    backend.Clear(kRenderClearDepth, 0x11111111u, 1.0f, 0); // no colour
    EXPECT_EQ(backend.GetBackBufferPixel(0, 1), 0xAABBCCDDu);
    EXPECT_EQ(backend.GetCounters().mClears, 2);
}

TEST(HeadlessRenderBackend, DrawsAndClearsGoToTheTargetUntilItsTextureIsGone) {
    HeadlessRenderBackend backend;
    EXPECT_FALSE(backend.SetRenderTarget(0)); // no device
    ASSERT_EQ(backend.CreateDevice(Params(4, 4)), eRenderOk);
    const RenderTextureId target = backend.CreateTexture(4, 4, 1, eRenderFormatA8R8G8B8, eRenderPoolDefault);
    EXPECT_FALSE(backend.SetRenderTarget(target + 1));
    EXPECT_EQ(backend.GetRenderTarget(), 0u);
    ASSERT_TRUE(backend.SetRenderTarget(target));
    backend.Clear(kRenderClearTarget, 0xFF00FF00u, 1.0f, 0);
    backend.DrawPrimitive(kRenderPrimitiveTriangleList, 0, 3);
    backend.DrawTexturedRect(0, 0, 0, 4, 4, 0xFFFFFFFFu);
    // The back buffer saw none of it.
    EXPECT_EQ(backend.GetBackBufferPixel(1, 1), 0u);
    EXPECT_EQ(backend.GetTargetDrawCount(target), 1);
    EXPECT_EQ(backend.GetTargetPrimitiveCount(target), 3u);
    EXPECT_EQ(backend.GetTargetClearCount(target), 1);
    EXPECT_EQ(backend.GetTargetDrawCount(0), 0);

    backend.ReleaseTexture(target);
    EXPECT_EQ(backend.GetRenderTarget(), 0u);
    backend.DrawPrimitive(kRenderPrimitiveTriangleList, 0, 2);
    EXPECT_EQ(backend.GetTargetDrawCount(0), 1);
    EXPECT_EQ(backend.GetTargetPrimitiveCount(0), 2u);
}

TEST(HeadlessRenderBackend, TexturesHaveTheLevelsAndPitchesOfTheirFormat) {
    struct Case {
        std::int32_t format;
        std::int32_t width;
        std::int32_t height;
        std::uint64_t bytes;
        std::int32_t pitch;
    };
    for (const Case& c :
         {Case{eRenderFormatA8R8G8B8, 3, 2, 24, 12}, Case{eRenderFormatR8G8B8, 3, 2, 18, 9},
          Case{eRenderFormatL8, 5, 1, 5, 5}, Case{eRenderFormatR5G6B5, 2, 2, 8, 4},
          Case{eRenderFormatDXT1, 5, 5, 32, 16}, Case{eRenderFormatDXT5, 4, 1, 16, 16}, Case{12345, 4, 4, 0, 0},
          Case{eRenderFormatA8R8G8B8, 0, 4, 0, 0}, Case{eRenderFormatA8R8G8B8, 16385, 1, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.width << "x" << c.height);
        std::int32_t pitch = 0;
        EXPECT_EQ(HeadlessRenderBackend::GetLevelBytes(c.format, c.width, c.height, &pitch), c.bytes);
        EXPECT_EQ(pitch, c.pitch);
    }
    HeadlessRenderBackend backend;
    EXPECT_EQ(backend.CreateTexture(4, 4, 1, eRenderFormatA8R8G8B8, eRenderPoolManaged), 0u); // no device
    ASSERT_EQ(backend.CreateDevice(Params(8, 8)), eRenderOk);
    const RenderTextureId id = backend.CreateTexture(8, 2, 3, eRenderFormatA8R8G8B8, eRenderPoolManaged);
    const HeadlessRenderBackend::Texture* texture = backend.FindTexture(id);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->mLevels.size(), 3u);
    EXPECT_EQ(texture->mLevels[1].size(), 16u); // 4 x 1
    EXPECT_EQ(texture->mLevels[2].size(), 8u);  // 2 x 1
    void* bits = nullptr;
    EXPECT_FALSE(backend.LockTexture(id, 3, &bits, nullptr));
}

} // namespace

namespace {

// Every pixel of the back buffer, row by row.
std::vector<std::uint32_t> BackPixels(const HeadlessRenderBackend& backend, std::int32_t width, std::int32_t height) {
    std::vector<std::uint32_t> pixels;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x)
            pixels.push_back(backend.GetBackBufferPixel(x, y));
    }
    return pixels;
}

// The picture a plain model of the device gives: clears fill the viewport, untextured rects
// write their tint, a present copies everything.
struct ModelFrame {
    std::int32_t mWidth;
    std::int32_t mHeight;
    std::vector<std::uint32_t> mPixels;
    void Fill(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t color) {
        for (std::int32_t y = std::max(y0, 0); y < std::min(y1, mHeight); ++y) {
            for (std::int32_t x = std::max(x0, 0); x < std::min(x1, mWidth); ++x)
                mPixels[static_cast<std::size_t>(y * mWidth + x)] = color;
        }
    }
};

} // namespace

// Clears and presents touch only what changed since the last one; whatever the order of clears,
// draws, viewports, presents and a picture put in the front buffer, both buffers hold what
// filling and copying everything every time gives.
TEST(HeadlessRenderBackend, ClearsAndPresentsOfWhatChangedGiveTheWholePicture) {
    struct Step {
        enum Kind { eClear, eDraw, ePresent, eSetFront } mKind;
        std::int32_t mX, mY, mWidth, mHeight; // viewport of a clear, rect of a draw
        std::uint32_t mColor;
    };
    constexpr std::int32_t kW = 16;
    constexpr std::int32_t kH = 12;
    const Step steps[] = {
        {Step::eClear, 0, 0, kW, kH, 0xFF102030u},
        {Step::ePresent, 0, 0, 0, 0, 0},
        {Step::eDraw, 2, 3, 4, 2, 0xFFAA0000u},
        {Step::ePresent, 0, 0, 0, 0, 0},
        // The same colour again: the drawn rect goes, the rest was already that colour.
        {Step::eClear, 0, 0, kW, kH, 0xFF102030u},
        {Step::ePresent, 0, 0, 0, 0, 0},
        // Drawn, then a same-colour clear of a viewport holding only part of it.
        {Step::eDraw, 6, 6, 8, 4, 0xFF00BB00u},
        {Step::eClear, 0, 0, 10, kH, 0xFF102030u},
        {Step::ePresent, 0, 0, 0, 0, 0},
        {Step::eClear, 0, 0, kW, kH, 0xFF102030u},
        {Step::ePresent, 0, 0, 0, 0, 0},
        // Another colour in part of the buffer, then the first colour over everything.
        {Step::eClear, 4, 4, 4, 4, 0xFF0000CCu},
        {Step::ePresent, 0, 0, 0, 0, 0},
        {Step::eClear, 0, 0, kW, kH, 0xFF102030u},
        {Step::ePresent, 0, 0, 0, 0, 0},
        // A picture put in the front buffer is replaced whole at the next present.
        {Step::eSetFront, 0, 0, 0, 0, 0x12345678u},
        {Step::eDraw, 0, 0, 1, 1, 0xFFFFFFFFu},
        {Step::ePresent, 0, 0, 0, 0, 0},
        // A present with nothing changed keeps the picture.
        {Step::ePresent, 0, 0, 0, 0, 0},
    };
    HeadlessRenderBackend backend;
    ASSERT_EQ(backend.CreateDevice(Params(kW, kH)), eRenderOk);
    ModelFrame back{kW, kH, std::vector<std::uint32_t>(kW * kH, 0)};
    std::vector<std::uint32_t> front;
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << "step " << index++);
        switch (step.mKind) {
        case Step::eClear:
            backend.SetViewport({step.mX, step.mY, step.mWidth, step.mHeight, 0.0f, 1.0f});
            backend.Clear(kRenderClearTarget, step.mColor, 1.0f, 0);
            back.Fill(step.mX, step.mY, step.mX + step.mWidth, step.mY + step.mHeight, step.mColor);
            break;
        case Step::eDraw:
            backend.SetViewport({0, 0, kW, kH, 0.0f, 1.0f});
            backend.DrawTexturedRect(0, step.mX, step.mY, step.mWidth, step.mHeight, step.mColor);
            back.Fill(step.mX, step.mY, step.mX + step.mWidth, step.mY + step.mHeight, step.mColor);
            break;
        case Step::ePresent:
            ASSERT_EQ(backend.Present(), eRenderOk);
            front = back.mPixels;
            break;
        case Step::eSetFront:
            backend.SetFrontBuffer(kW, kH, std::vector<std::uint32_t>(kW * kH, step.mColor));
            front.assign(kW * kH, step.mColor);
            break;
        }
        EXPECT_EQ(BackPixels(backend, kW, kH), back.mPixels);
        std::vector<std::uint32_t> shown;
        std::int32_t width = 0;
        std::int32_t height = 0;
        if (!front.empty()) {
            ASSERT_TRUE(backend.GetFrontBufferData(&shown, &width, &height));
            EXPECT_EQ(width, kW);
            EXPECT_EQ(height, kH);
            EXPECT_EQ(shown, front);
        }
    }
}

// A reset makes a new, black back buffer of the new size; the next present shows all of it.
TEST(HeadlessRenderBackend, AfterAResetAPresentShowsTheWholeNewBackBuffer) {
    HeadlessRenderBackend backend;
    ASSERT_EQ(backend.CreateDevice(Params(4, 4)), eRenderOk);
    backend.Clear(kRenderClearTarget, 0xFF445566u, 1.0f, 0);
    ASSERT_EQ(backend.Present(), eRenderOk);
    ASSERT_EQ(backend.ResetDevice(Params(6, 2)), eRenderOk);
    // A black clear of a buffer already black changes nothing, yet the present must show it.
    backend.Clear(kRenderClearTarget, 0u, 1.0f, 0);
    ASSERT_EQ(backend.Present(), eRenderOk);
    std::vector<std::uint32_t> shown;
    std::int32_t width = 0;
    std::int32_t height = 0;
    ASSERT_TRUE(backend.GetFrontBufferData(&shown, &width, &height));
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(shown, std::vector<std::uint32_t>(12, 0u));
}
