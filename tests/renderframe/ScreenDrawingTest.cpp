#include "renderframe/ScreenDrawing.h"
#include "RenderFrameTestSupport.h"
#include "render/CursorQuad.h"
#include "render/Z4Texture.h"
#include "renderframe/SplashScreens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using ScreenDrawingTest = RenderFrameTest;

TEST_F(ScreenDrawingTest, AScreenQuadDrawsTwoTrianglesWithoutDepthOrCullingAndNothingWithoutATexture) {
    DrawScreenQuad(nullptr, 1024, 768, Vector3(), Vector3(8.0f, 8.0f, 1.0f), Color(), RenderDevice::kBlendAlpha);
    EXPECT_EQ(mBackend.GetCounters().mDraws, 0);
    EXPECT_TRUE(RenderFrameLog::GetRecords().empty());

    Z4Texture* white = RenderDevice::GetWhiteTexture();
    DrawScreenQuad(white, 1024, 768, Vector3(1.0f, 2.0f, 0.0f), Vector3(8.0f, 4.0f, 1.0f), Color(1, 0, 0, 1),
                   RenderDevice::kBlendAlpha);
    EXPECT_EQ(mBackend.GetCounters().mDraws, 1);
    EXPECT_EQ(mBackend.GetCounters().mPrimitives, 2u);
    EXPECT_EQ(mBackend.GetRenderStateValue(eRenderBackendDepthTest), 0u);
    EXPECT_EQ(mBackend.GetRenderStateValue(eRenderBackendDepthWrite), 0u);
    EXPECT_EQ(mBackend.GetRenderStateValue(eRenderBackendCullMode), 1u);
    EXPECT_EQ(mBackend.GetRenderStateValue(eRenderBackendBlend), 1u);
    EXPECT_NE(mBackend.GetBoundTexture(0), 0u);
    ASSERT_EQ(RenderFrameLog::Count(eRecordScreenQuad), 1);
    const RenderFrameRecord& quad = RenderFrameLog::GetRecords()[0];
    EXPECT_EQ(quad.mpTexture, white);
    EXPECT_EQ(quad.mPosition.y, 2.0f);
    EXPECT_EQ(quad.mScale.x, 8.0f);

    DrawFullscreenTexture(white, Color(1, 1, 1, 1), false);
    ASSERT_EQ(RenderFrameLog::Count(eRecordFullscreenTexture), 1);
    EXPECT_EQ(RenderFrameLog::GetRecords()[1].mScale.x, 1024.0f);
    EXPECT_EQ(RenderFrameLog::GetRecords()[1].mScale.y, 768.0f);
    EXPECT_EQ(mBackend.GetRenderStateValue(eRenderBackendBlend), 0u);
}

// A texture of the pixels (rows top first), owned by the test.
class PixelTexture {
public:
    PixelTexture(std::int32_t width, std::int32_t height, std::vector<std::uint32_t> pixels)
        : mpTexture(static_cast<Z4Texture*>(GetMetaClassDescription<Z4Texture>()->New())) {
        EXPECT_TRUE(mpTexture->SetPixels(width, height, pixels.data(), true));
    }
    ~PixelTexture() { GetMetaClassDescription<Z4Texture>()->Delete(mpTexture); }
    Z4Texture* mpTexture;
};

TEST_F(ScreenDrawingTest, QuadsReachTheBackBufferTintedAlphaTestedAndBlended) {
    RenderDevice::ClearTarget(false, 0.0f, 0.0f, 0.0f, 1.0f);
    // Red, green / blue, white, on a 4 x 4 quad whose lower-left corner is at (10, 20).
    PixelTexture four(2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
    DrawScreenQuad(four.mpTexture, 1024, 768, Vector3(10, 20, 0), Vector3(4, 4, 1), Color(1, 1, 1, 1),
                   RenderDevice::kBlendNormal);
    EXPECT_EQ(mBackend.GetBackBufferPixel(10, 744), 0xFFFF0000u);
    EXPECT_EQ(mBackend.GetBackBufferPixel(13, 745), 0xFF00FF00u);
    EXPECT_EQ(mBackend.GetBackBufferPixel(11, 747), 0xFF0000FFu);
    EXPECT_EQ(mBackend.GetBackBufferPixel(12, 746), 0xFFFFFFFFu);
    EXPECT_EQ(mBackend.GetBackBufferPixel(14, 744), 0xFF000000u);
    EXPECT_EQ(mBackend.GetBackBufferPixel(10, 743), 0xFF000000u);

    // The cursor: texels of alpha 0 fail the test and leave the picture; the others are tinted.
    PixelTexture cursor(2, 1, {0x00FFFFFFu, 0xFFFFFFFFu});
    DrawScreenQuad(cursor.mpTexture, 1024, 768, Vector3(100, 666, 0), Vector3(2, 2, 1), Color(1, 0, 0, 1),
                   RenderDevice::kBlendAlphaTest);
    EXPECT_EQ(mBackend.GetBackBufferPixel(100, 100), 0xFF000000u);
    EXPECT_EQ(mBackend.GetBackBufferPixel(101, 101), 0xFFFF0000u);

    // Alpha blending mixes by the texel's alpha.
    PixelTexture half(1, 1, {0x80FFFFFFu});
    DrawScreenQuad(half.mpTexture, 1024, 768, Vector3(0, 0, 0), Vector3(1, 1, 1), Color(1, 1, 1, 1),
                   RenderDevice::kBlendAlpha);
    EXPECT_EQ(mBackend.GetBackBufferPixel(0, 767) & 0xFFu, 0x80u);
}

TEST_F(ScreenDrawingTest, TheGameCursorsQuadIsDrawnWithAlphaTestAndTheBuiltInArrowWithoutATexture) {
    GameCursorQuad quad;
    quad.mAreaWidth = 800.0f;
    quad.mAreaHeight = 600.0f;
    quad.mPosition = Vector3(102.0f, 521.0f, 0.0f);
    quad.mSize = 32.0f;
    quad.mColor = Color(0.5f, 1, 1, 1);
    // No texture: the device's arrow, its tip (top-left texel) opaque, its far corner clear.
    Z4Texture* arrow = RenderDevice::GetCursorArrowTexture();
    ASSERT_NE(arrow, nullptr);
    ASSERT_EQ(arrow->GetGridWidth(), 16);
    EXPECT_EQ(arrow->GetGridPixels()[0] >> 24, 0xFFu);
    EXPECT_EQ(arrow->GetGridPixels()[16 * 16 - 1] >> 24, 0u);
    DrawGameCursorQuad(quad);
    ASSERT_EQ(RenderFrameLog::Count(eRecordScreenQuad), 1);
    EXPECT_EQ(RenderFrameLog::GetRecords()[0].mpTexture, arrow);
    EXPECT_EQ(RenderFrameLog::GetRecords()[0].mBlendMode, RenderDevice::kBlendAlphaTest);
    RenderFrameLog::Clear();

    // The cache deletes what it holds through the registry.
    auto* texture = static_cast<Z4Texture*>(GetMetaClassDescription<Z4Texture>()->New());
    std::vector<std::uint32_t> pixels(4, 0xFFFFFFFFu);
    ASSERT_TRUE(texture->SetPixels(2, 2, pixels.data(), true));
    quad.mTexture = mCache.AddCachedObject<Z4Texture>(String("cursor.d3dtx"), texture);
    DrawGameCursorQuad(quad);
    ASSERT_EQ(RenderFrameLog::Count(eRecordScreenQuad), 1);
    const RenderFrameRecord& cursor = RenderFrameLog::GetRecords()[0];
    EXPECT_EQ(cursor.mpTexture, texture);
    EXPECT_EQ(cursor.mPosition.x, 102.0f);
    EXPECT_EQ(cursor.mPosition.y, 521.0f);
    EXPECT_EQ(cursor.mScale.x, 32.0f);
    EXPECT_EQ(cursor.mScale.y, 32.0f);
    EXPECT_EQ(cursor.mBlendMode, RenderDevice::kBlendAlphaTest);
    EXPECT_TRUE(cursor.mbAlphaTest);
    EXPECT_EQ(cursor.mColor.r, 0.5f);
    EXPECT_EQ(mBackend.GetRenderStateValue(eRenderBackendAlphaTest), 1u);
    EXPECT_EQ(mBackend.GetRenderStateValue(eRenderBackendBlend), 0u);
    // The quad covers the cursor's pixels of the 800 x 600 area mapped onto the viewport.
    EXPECT_EQ(mBackend.GetBackBufferPixel(131, 61), 0xFF7FFFFFu); // (130, 60), 40 pixels square
}

} // namespace

namespace {

TEST_F(ScreenDrawingTest, EachSplashScreenThatLoadsIsDrawnOverTheScreenInAFrameOfItsOwn) {
    EXPECT_EQ(ShowSplashScreens(), 0);
    for (const char* name : {"first.d3dtx", "second.d3dtx"}) {
        // The cache deletes what it holds through the registry.
        auto* texture = static_cast<Z4Texture*>(GetMetaClassDescription<Z4Texture>()->New());
        std::vector<std::uint32_t> pixels(4 * 4, 0xFF336699u);
        ASSERT_TRUE(texture->SetPixels(4, 4, pixels.data(), true));
        mCache.AddCachedObject<Z4Texture>(String(name), texture);
    }
    SetSplashScreens({String("first.d3dtx"), String("missing.d3dtx"), String("second.d3dtx")});
    const int presents = mBackend.GetCounters().mPresents;
    EXPECT_EQ(ShowSplashScreens(), 2);
    EXPECT_EQ(mBackend.GetCounters().mPresents, presents + 2);
    EXPECT_EQ(RenderFrameLog::Count(eRecordSplashScreen), 2);
    ASSERT_EQ(RenderFrameLog::Count(eRecordFullscreenTexture), 2);
    EXPECT_EQ(RenderFrameLog::GetRecords()[0].mColor.g, 1.0f);
    EXPECT_FALSE(mBackend.IsInScene());
    SetSplashScreens({});
}

} // namespace
