#include "platform/HeadlessRenderBackend.h"

#include <gtest/gtest.h>

#include <cstdint>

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
