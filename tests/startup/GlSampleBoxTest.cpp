#include "glrender/GlRenderBackend.h"
#include "render/RenderDevice.h"
#include "render/RenderHooks.h"
#include "renderframe/Z4DrawRecord.h"
#include "renderframe/Z4EffectInterfaces.h"
#include "renderframe/Z4EffectParameterBlocks.h"
#include "testsupport/MeshBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kWidth = 64;
constexpr std::int32_t kHeight = 48;

// The render device over the OpenGL backend on Mesa's software rasteriser, a 64 x 48 window;
// skipped where there is no GL without a display.
class GlSampleBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        std::string error;
        mpBackend = GlRenderBackend::CreateOffscreen(&error);
        if (mpBackend == nullptr)
            GTEST_SKIP() << "no OpenGL without a display here: " << error;
        mSavedHooks = GetRenderHooks();
        RenderHooks hooks;
        hooks.mpGetDisplayState = [] {
            static RenderDisplayState display;
            display.mbWindowed = true;
            display.mbForcedAspect = false;
            display.mWindowSize = Vector2(static_cast<float>(kWidth), static_cast<float>(kHeight));
            return &display;
        };
        SetRenderHooks(hooks);
        RenderBackend::Set(mpBackend.get());
        ASSERT_TRUE(RenderDevice::Create(1));
        mbInstalled = true;
    }
    void TearDown() override {
        if (!mbInstalled)
            return;
        RenderDevice::Shutdown();
        RenderBackend::Set(nullptr);
        SetRenderHooks(mSavedHooks);
    }

    std::unique_ptr<GlRenderBackend> mpBackend;
    RenderHooks mSavedHooks;
    bool mbInstalled = false;
};

TEST_F(GlSampleBoxTest, TheSamplesCrateDrawsLitThroughItsDrawRecord) {
    // The sample's crate: half size 0.25, drawn by the mesh effect without its texture.
    const D3DMesh mesh = MeshBuilder::TexturedBox("demo_crate", "demo_crate.d3dtx", 0.25f);
    const D3DMesh::TriangleSet& set = mesh.mTriangleSets[0];

    Z4EffectMatrixInterface matrices;
    // An orthographic view: x and y as they are, z (towards the viewer at +z) to depth 0.5 - z / 4.
    matrices.mProjection.m[2][2] = -0.25f;
    matrices.mProjection.m[3][2] = 0.5f;
    Z4EffectMaterialInterface material;
    material.mDiffuseColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    Z4EffectLightsInterface lights;
    lights.mAmbient = Color(0.2f, 0.2f, 0.2f, 1.0f);
    lights.mDirection = Vector3(0.0f, 0.0f, -1.0f);
    lights.mDirectionColor = Color(0.6f, 0.6f, 0.6f, 1.0f);

    Z4DrawRecord record;
    record.mEffectIndex = 0;
    record.mpInterfaces[Z4DrawRecord::eSlotMatrices] = &matrices;
    record.mpInterfaces[Z4DrawRecord::eSlotMaterial] = &material;
    record.mpInterfaces[Z4DrawRecord::eSlotLights] = &lights;
    record.mRenderState.SetValue(eRenderStateCullMode, 1u);
    record.mpStreams[0] = mesh.mpPositionBuffer.get();
    record.mpStreams[1] = mesh.mpNormalBuffer.get();
    record.mpIndexBuffer = mesh.mpIndexBuffer.get();
    const Z4DrawRecord::DrawRange range{kRenderPrimitiveTriangleList, static_cast<std::uint32_t>(set.mStartIndex),
                                        static_cast<std::uint32_t>(set.mNumPrimitives)};
    record.mpRanges = &range;
    record.mRangeCount = 1;

    ASSERT_TRUE(RenderDevice::BeginScene());
    RenderDevice::ClearBackBuffer();
    RenderDevice::ClearTarget(false, 0.0f, 0.0f, 0.0f, 1.0f);
    Z4DrawRecord::Draw(&record);
    RenderDevice::EndScene();

    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
    ASSERT_TRUE(mpBackend->ReadBackBuffer(&pixels, &width, &height));
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    // The front face, nearest, covers x and y from -0.25 to 0.25: 16 x 12 pixels at the
    // centre, lit 0.2 + 0.6 of white.
    const std::uint32_t lit = 0xFFCCCCCCu;
    int covered = 0;
    for (std::uint32_t pixel : pixels)
        covered += pixel == lit ? 1 : 0;
    EXPECT_EQ(covered, 16 * 12);
    EXPECT_EQ(pixels[18 * kWidth + 24], lit);
    EXPECT_EQ(pixels[29 * kWidth + 39], lit);
    EXPECT_EQ(pixels[17 * kWidth + 24], 0xFF000000u);
    EXPECT_EQ(RenderDevice::GetDrawStatistics().mPrimitives, 12u);
}

} // namespace
