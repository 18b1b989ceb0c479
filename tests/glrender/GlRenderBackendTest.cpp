#include "glrender/GlRenderBackend.h"
#include "glrender/GlAfterEffects.h"
#include "glrender/GlDrawReads.h"
#include "glrender/GlPrograms.h"
#include "platform/DebugOutput.h"
#include "platform/SdlWindowSystem.h"
#include "testsupport/PictureTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;

// The backend on Mesa's software rasteriser without a display (testsupport/PictureTest.h says
// when a missing one skips the tests).
class GlRenderBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        QF_PICTURE_BACKEND_OR_LEAVE(mpBackend);
        RenderPresentParams params;
        params.mBackBufferWidth = kWidth;
        params.mBackBufferHeight = kHeight;
        ASSERT_EQ(mpBackend->CreateDevice(params), eRenderOk);
        ASSERT_TRUE(mpBackend->IsDrawing());
        mpBackend->SetViewport({0, 0, kWidth, kHeight, 0.0f, 1.0f});
        mpBackend->Clear(kRenderClearTarget | kRenderClearDepth, kBlack, 1.0f, 0);
    }

    // Draws the mesh's first primitives from index start, then reads the back buffer.
    void DrawAndRead(const RenderMeshDraw& draw, std::uint32_t primitives, std::uint32_t start = 0) {
        mpBackend->SetMeshDraw(&draw);
        mpBackend->DrawPrimitive(kRenderPrimitiveTriangleList, start, primitives);
        mpBackend->SetMeshDraw(nullptr);
        Read();
    }

    void Read() {
        std::int32_t width = 0;
        std::int32_t height = 0;
        ASSERT_TRUE(mpBackend->ReadBackBuffer(&mPixels, &width, &height));
        ASSERT_EQ(width, kWidth);
        ASSERT_EQ(height, kHeight);
    }
    std::uint32_t At(int x, int y) const { return mPixels[static_cast<std::size_t>(y * kWidth + x)]; }
    int Count(std::uint32_t color) const {
        int count = 0;
        for (std::uint32_t pixel : mPixels)
            count += pixel == color ? 1 : 0;
        return count;
    }

    RenderTextureId Texture(std::int32_t width, std::int32_t height, std::int32_t format, const void* bytes,
                            std::size_t rowBytes) {
        const RenderTextureId texture = mpBackend->CreateTexture(width, height, 1, format, eRenderPoolManaged);
        void* bits = nullptr;
        std::int32_t pitch = 0;
        if (texture == 0 || !mpBackend->LockTexture(texture, 0, &bits, &pitch))
            return 0;
        for (std::int32_t y = 0; y < height; ++y)
            std::memcpy(static_cast<std::uint8_t*>(bits) + y * pitch,
                        static_cast<const std::uint8_t*>(bytes) + y * rowBytes, rowBytes);
        mpBackend->UnlockTexture(texture, 0);
        return texture;
    }

    template <typename T> RenderBufferId Buffer(const std::vector<T>& values) {
        return mpBackend->CreateBuffer(values.data(), static_cast<std::uint32_t>(values.size() * sizeof(T)));
    }

    static constexpr std::int32_t kWidth = 64;
    static constexpr std::int32_t kHeight = 48;
    std::unique_ptr<GlRenderBackend> mpBackend;
    std::vector<std::uint32_t> mPixels;
};

TEST_F(GlRenderBackendTest, ClearsFillTheViewportOnlyWithRowsTopFirst) {
    // A band across the top 10 rows, and a 6 x 4 box at (20, 30).
    mpBackend->SetViewport({0, 0, kWidth, 10, 0.0f, 1.0f});
    mpBackend->Clear(kRenderClearTarget, 0xFF3366CCu, 1.0f, 0);
    mpBackend->SetViewport({20, 30, 6, 4, 0.0f, 1.0f});
    mpBackend->Clear(kRenderClearTarget, 0xFF00FF00u, 1.0f, 0);
    Read();
    EXPECT_EQ(At(0, 0), 0xFF3366CCu);
    EXPECT_EQ(At(63, 9), 0xFF3366CCu);
    EXPECT_EQ(At(0, 10), kBlack);
    EXPECT_EQ(At(20, 30), 0xFF00FF00u);
    EXPECT_EQ(At(25, 33), 0xFF00FF00u);
    EXPECT_EQ(At(26, 33), kBlack);
    EXPECT_EQ(Count(0xFF3366CCu), 64 * 10);
    EXPECT_EQ(Count(0xFF00FF00u), 6 * 4);
    EXPECT_EQ(Count(kBlack), kWidth * kHeight - 640 - 24);
}

TEST_F(GlRenderBackendTest, ATexturedQuadShowsEachTexelWhereItBelongs) {
    // 2 x 2 texels: red, green over blue, white (A8R8G8B8 words, rows top first).
    const std::uint32_t texels[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    const RenderTextureId texture = Texture(2, 2, eRenderFormatA8R8G8B8, texels, 8);
    ASSERT_NE(texture, 0u);
    mpBackend->DrawTexturedRect(texture, 8, 4, 16, 16, 0xFFFFFFFFu);
    Read();
    EXPECT_EQ(At(8, 4), 0xFFFF0000u);
    EXPECT_EQ(At(23, 4), 0xFF00FF00u);
    EXPECT_EQ(At(8, 19), 0xFF0000FFu);
    EXPECT_EQ(At(23, 19), 0xFFFFFFFFu);
    for (std::uint32_t texel : texels)
        EXPECT_EQ(Count(texel), 64) << std::hex << texel;
    EXPECT_EQ(At(24, 4), kBlack);
    EXPECT_EQ(At(8, 20), kBlack);
}

TEST_F(GlRenderBackendTest, TexturesOfEachFormatDrawTheirColour) {
    struct Case {
        std::int32_t mFormat;
        std::vector<std::uint8_t> mTexel; // one texel's bytes as stored
        std::uint32_t mExpected;          // drawn over black without blending
    };
    const Case cases[] = {
        {eRenderFormatA8R8G8B8, {0x10, 0x20, 0x30, 0xFF}, 0xFF302010u},
        {eRenderFormatX8R8G8B8, {0x10, 0x20, 0x30, 0x00}, 0xFF302010u},
        {eRenderFormatR5G6B5, {0x1F, 0xF8}, 0xFFFF00FFu},   // red 31, green 0, blue 31
        {eRenderFormatA4R4G4B4, {0x00, 0xFF}, 0xFFFF0000u}, // alpha 15, red 15
        {eRenderFormatA1R5G5B5, {0xE0, 0x83}, 0xFF00FF00u}, // alpha 1, green 31
        {eRenderFormatL8, {0x80}, 0xFF808080u},
        {eRenderFormatA8L8, {0x40, 0xFF}, 0xFF404040u},
        {eRenderFormatDXT1, {0x00, 0xF8, 0, 0, 0, 0, 0, 0}, 0xFFFF0000u}, // one block of colour 0, red
    };
    int x = 0;
    for (const Case& c : cases) {
        const RenderTextureId texture = Texture(1, 1, c.mFormat, c.mTexel.data(), c.mTexel.size());
        ASSERT_NE(texture, 0u) << c.mFormat;
        mpBackend->DrawTexturedRect(texture, x, 0, 4, 4, 0xFFFFFFFFu);
        x += 4;
    }
    Read();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(At(static_cast<int>(i) * 4 + 1, 1), cases[i].mExpected) << "format " << cases[i].mFormat;
}

TEST_F(GlRenderBackendTest, QuadsBlendAndAlphaTestByTheStates) {
    const std::uint32_t texels[] = {0x80FFFFFFu, 0x20FFFFFFu};
    const RenderTextureId texture = Texture(2, 1, eRenderFormatA8R8G8B8, texels, 8);
    // Alpha test: greater than 0x40 keeps the left half only.
    mpBackend->SetRenderState(eRenderBackendAlphaTest, 1);
    mpBackend->SetRenderState(eRenderBackendAlphaFunction, 5);
    mpBackend->SetRenderState(eRenderBackendAlphaReference, 0x40);
    mpBackend->DrawTexturedRect(texture, 0, 0, 8, 8, 0xFFFFFFFFu);
    // Blending the tinted texel (red, alpha 0x80) over black gives half red.
    mpBackend->SetRenderState(eRenderBackendAlphaTest, 0);
    mpBackend->SetRenderState(eRenderBackendBlend, 1);
    mpBackend->SetRenderState(eRenderBackendSourceBlend, 5);
    mpBackend->SetRenderState(eRenderBackendDestinationBlend, 6);
    mpBackend->DrawTexturedRect(texture, 0, 20, 8, 8, 0xFFFF0000u);
    Read();
    EXPECT_EQ(At(0, 0), 0x80FFFFFFu);
    EXPECT_EQ(At(4, 0), kBlack);
    EXPECT_EQ(Count(0x80FFFFFFu), 4 * 8);
    const std::uint32_t red = (At(0, 20) >> 16) & 0xFF;
    EXPECT_NEAR(static_cast<int>(red), 0x80, 1);
    EXPECT_EQ(At(0, 20) & 0xFFFF, 0u);
}

// A unit cube, 0.5 from its centre on each side, four vertices a face with the face's normal;
// each face's triangles turn clockwise seen from outside, the front faces the device keeps.
struct Cube {
    std::vector<float> mPositions;
    std::vector<float> mNormals;
    std::vector<std::uint16_t> mIndices;
};

Cube MakeCube() {
    Cube cube;
    // Per face: normal, and two axes u, v spanning it so that u x v = normal.
    const float faces[6][9] = {
        {0, 0, 1, 1, 0, 0, 0, 1, 0},  {0, 0, -1, -1, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 0, -1, 0, 1, 0},
        {-1, 0, 0, 0, 0, 1, 0, 1, 0}, {0, 1, 0, 1, 0, 0, 0, 0, -1},  {0, -1, 0, 1, 0, 0, 0, 0, 1},
    };
    for (const auto& f : faces) {
        const std::uint16_t base = static_cast<std::uint16_t>(cube.mPositions.size() / 3);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            for (int k = 0; k < 3; ++k) {
                cube.mPositions.push_back(0.5f * (f[k] + c[0] * f[3 + k] + c[1] * f[6 + k]));
                cube.mNormals.push_back(f[k]);
            }
        }
        // The corners go counter-clockwise seen from outside; the triangles take them backwards.
        const std::uint16_t order[6] = {0, 2, 1, 0, 3, 2};
        for (std::uint16_t i : order)
            cube.mIndices.push_back(static_cast<std::uint16_t>(base + i));
    }
    return cube;
}

// x and y halved onto the screen, z (towards the viewer at +z) to depth 0.5 - z / 4.
void Orthographic(float out[16]) {
    const float m[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.25f, 0, 0, 0, 0.5f, 1};
    std::memcpy(out, m, sizeof(m));
}

TEST_F(GlRenderBackendTest, ALitBoxShowsItsFrontFaceLitByTheLights) {
    const Cube cube = MakeCube();
    RenderMeshDraw draw;
    draw.mEffectIndex = 0;
    draw.mpEffectName = "NormalMap3Lights";
    draw.mStreams[eRenderMeshPosition] = {Buffer(cube.mPositions), 12, 24};
    draw.mStreams[eRenderMeshNormal] = {Buffer(cube.mNormals), 12, 24};
    draw.mIndexBuffer = Buffer(cube.mIndices);
    draw.mIndexCount = 36;
    Orthographic(draw.mViewProjection);
    // Ambient 0.2 and a white light shining straight at the front face (along -z).
    for (float& channel : draw.mAmbient)
        channel = 0.2f;
    draw.mLightDirection[2] = -1.0f;
    for (float& channel : draw.mLightColor)
        channel = 0.6f;
    DrawAndRead(draw, 12);
    // The box spans x and y from -0.25 to 0.25 of the screen: 16 x 12 pixels at the centre,
    // lit 0.2 + 0.6 = 0.8 of white (204).
    const std::uint32_t lit = 0xFFCCCCCCu;
    EXPECT_EQ(Count(lit), 16 * 12);
    EXPECT_EQ(At(24, 18), lit);
    EXPECT_EQ(At(39, 29), lit);
    EXPECT_EQ(At(23, 18), kBlack);
    EXPECT_EQ(At(40, 29), kBlack);
    EXPECT_EQ(Count(kBlack), kWidth * kHeight - 16 * 12);
}

// A screen-filling square at depth 0.5 facing the viewer (+z), drawn with the effect.
RenderMeshDraw FacingSquare(const std::function<RenderBufferId(const std::vector<float>&)>& floats,
                            const std::function<RenderBufferId(const std::vector<std::uint16_t>&)>& shorts,
                            std::int32_t effect) {
    RenderMeshDraw draw;
    draw.mEffectIndex = effect;
    draw.mStreams[eRenderMeshPosition] = {floats({-2, -2, 0, 2, -2, 0, 2, 2, 0, -2, 2, 0}), 12, 4};
    draw.mStreams[eRenderMeshNormal] = {floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}), 12, 4};
    draw.mIndexBuffer = shorts({0, 1, 2, 0, 2, 3});
    draw.mIndexCount = 6;
    Orthographic(draw.mViewProjection);
    return draw;
}

TEST_F(GlRenderBackendTest, PointLightsShineFullyToTheirMinDistanceAndFadeLinearlyToTheirRange) {
    struct Case {
        float mDistance;
        float mMin;
        float mMax;
        float mLight; // of white
    };
    // The centre pixel lies at the origin, the light straight in front of it.
    const Case cases[] = {
        {0.4f, 0.5f, 2.0f, 1.0f}, {0.5f, 0.5f, 2.0f, 1.0f}, {1.25f, 0.5f, 2.0f, 0.5f}, {1.7f, 0.5f, 2.0f, 0.2f},
        {2.0f, 0.5f, 2.0f, 0.0f}, {3.0f, 0.5f, 2.0f, 0.0f}, {1.0f, 0.0f, 4.0f, 0.75f}, {1.0f, 2.0f, 2.0f, 1.0f},
    };
    // Each in the first slot and in the last (the slots before it dark): a program lights every
    // slot up to the last that shines.
    for (const Case& c : cases) {
        for (const int slot : {0, RenderMeshDraw::kPointLights - 1}) {
            RenderMeshDraw draw = FacingSquare([this](const std::vector<float>& v) { return Buffer(v); },
                                               [this](const std::vector<std::uint16_t>& v) { return Buffer(v); }, 0);
            draw.mPointPositions[slot][2] = c.mDistance;
            draw.mPointPositions[slot][3] = c.mMax;
            draw.mPointNear[slot] = c.mMin;
            draw.mPointColors[slot][0] = draw.mPointColors[slot][1] = draw.mPointColors[slot][2] = 1.0f;
            mpBackend->SetRenderState(eRenderBackendCullMode, 1);
            mpBackend->Clear(kRenderClearTarget | kRenderClearDepth, kBlack, 1.0f, 0);
            DrawAndRead(draw, 2);
            const int expected = static_cast<int>(std::lround(255.0f * c.mLight));
            const std::uint32_t centre = At(kWidth / 2, kHeight / 2);
            EXPECT_NEAR(static_cast<int>(centre & 0xFF), expected, 2)
                << "light " << c.mDistance << " from the surface, min " << c.mMin << ", max " << c.mMax << ", slot "
                << slot;
        }
    }
}

// The pre-depth effects write depth and no colour; the shadow-receiving ones, without a shadow
// map here, leave the colour alone.
TEST_F(GlRenderBackendTest, DepthOnlyAndShadowReceivingEffectsLeaveTheColour) {
    const auto floats = [this](const std::vector<float>& v) { return Buffer(v); };
    const auto shorts = [this](const std::vector<std::uint16_t>& v) { return Buffer(v); };
    mpBackend->SetRenderState(eRenderBackendCullMode, 1);
    mpBackend->SetRenderState(eRenderBackendDepthTest, 1);
    mpBackend->SetRenderState(eRenderBackendDepthWrite, 1);
    mpBackend->SetRenderState(eRenderBackendDepthFunction, 4); // less or equal
    RenderMeshDraw depth = FacingSquare(floats, shorts, 17);
    DrawAndRead(depth, 2);
    EXPECT_EQ(Count(kBlack), kWidth * kHeight);

    // The depth is there: a square behind fails the test, the same square passes.
    RenderMeshDraw behind = FacingSquare(floats, shorts, 45);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(behind.mMaterialColor, red, sizeof(red));
    behind.mWorld[14] = -0.5f;
    DrawAndRead(behind, 2);
    EXPECT_EQ(Count(kBlack), kWidth * kHeight);
    RenderMeshDraw same = FacingSquare(floats, shorts, 45);
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    std::memcpy(same.mMaterialColor, green, sizeof(green));
    DrawAndRead(same, 2);
    EXPECT_EQ(Count(0xFF00FF00u), kWidth * kHeight);

    RenderMeshDraw shadow = FacingSquare(floats, shorts, 11);
    std::memcpy(shadow.mMaterialColor, red, sizeof(red));
    DrawAndRead(shadow, 2);
    EXPECT_EQ(Count(0xFF00FF00u), kWidth * kHeight);
}

int Channel(std::uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

// A share of full intensity as the byte it draws as.
int Byte(float share) {
    return static_cast<int>(std::lround(255.0f * share));
}

// The depth-of-field effect writes the sharpness 1 - b into alpha alone, whatever the blend
// state: b is 0 from near (2) to far (4) and rises linearly to 1 over the near ramp (1) before
// near and the far ramp (4) past far; a ramp of 0 blurs wholly at once.
TEST_F(GlRenderBackendTest, TheDepthOfFieldEffectWritesTheSharpnessOfTheViewDepthIntoAlphaOnly) {
    struct Case {
        float mDepth;
        float mNearRamp;
        float mBlur;
    };
    const Case cases[] = {{0.5f, 1.0f, 1.0f}, {1.5f, 1.0f, 0.5f},  {1.75f, 1.0f, 0.25f}, {2.0f, 1.0f, 0.0f},
                          {3.0f, 1.0f, 0.0f}, {4.0f, 1.0f, 0.0f},  {5.0f, 1.0f, 0.25f},  {6.0f, 1.0f, 0.5f},
                          {8.0f, 1.0f, 1.0f}, {20.0f, 1.0f, 1.0f}, {1.9f, 0.0f, 1.0f}};
    constexpr std::uint32_t kPicture = 0xFF204060u;
    for (const Case& c : cases) {
        SCOPED_TRACE("view depth " + std::to_string(c.mDepth) + ", near ramp " + std::to_string(c.mNearRamp));
        RenderMeshDraw draw = FacingSquare([this](const std::vector<float>& v) { return Buffer(v); },
                                           [this](const std::vector<std::uint16_t>& v) { return Buffer(v); }, 19);
        draw.mbDepthOfField = true;
        // Depth d - z: the square (at z 0) lies d in front of the eye.
        const float viewDepth[4] = {0.0f, 0.0f, -1.0f, c.mDepth};
        const float focus[4] = {2.0f, 4.0f, c.mNearRamp, 4.0f};
        std::memcpy(draw.mViewDepth, viewDepth, sizeof(viewDepth));
        std::memcpy(draw.mDepthOfField, focus, sizeof(focus));
        mpBackend->SetRenderState(eRenderBackendCullMode, 1);
        mpBackend->SetRenderState(eRenderBackendBlend, 1);
        mpBackend->SetRenderState(eRenderBackendSourceBlend, 5);
        mpBackend->SetRenderState(eRenderBackendDestinationBlend, 6);
        mpBackend->Clear(kRenderClearTarget | kRenderClearDepth, kPicture, 1.0f, 0);
        DrawAndRead(draw, 2);
        const std::uint32_t centre = At(kWidth / 2, kHeight / 2);
        EXPECT_NEAR(Channel(centre, 24), Byte(1.0f - c.mBlur), 1);
        EXPECT_EQ(centre & 0xFFFFFFu, kPicture & 0xFFFFFFu);
        EXPECT_EQ(Count(centre), kWidth * kHeight);
    }
    // Without the frame's depth of field the effect leaves the picture as it is.
    RenderMeshDraw off = FacingSquare([this](const std::vector<float>& v) { return Buffer(v); },
                                      [this](const std::vector<std::uint16_t>& v) { return Buffer(v); }, 19);
    off.mDepthOfField[0] = 5.0f;
    off.mDepthOfField[1] = 6.0f;
    mpBackend->SetRenderState(eRenderBackendBlend, 0);
    mpBackend->Clear(kRenderClearTarget | kRenderClearDepth, kPicture, 1.0f, 0);
    DrawAndRead(off, 2);
    EXPECT_EQ(Count(kPicture), kWidth * kHeight);
}

// Fog mixes toward its colour by (distance - near) / (far - near), held to 0..1, the distance
// from the eye to the surface.
TEST_F(GlRenderBackendTest, FogMixesTowardItsColourLinearlyBetweenItsNearAndFarDistances) {
    struct Case {
        std::int32_t mEffect;
        float mDistance;
        float mFog; // the share of the fog colour
    };
    const Case cases[] = {
        {0, 1.0f, 0.0f}, {0, 2.0f, 0.0f}, {0, 3.0f, 0.25f}, {0, 4.0f, 0.5f}, {0, 8.0f, 1.0f}, {6, 5.0f, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("effect " + std::to_string(c.mEffect) + ", eye " + std::to_string(c.mDistance) + " away");
        RenderMeshDraw draw =
            FacingSquare([this](const std::vector<float>& v) { return Buffer(v); },
                         [this](const std::vector<std::uint16_t>& v) { return Buffer(v); }, c.mEffect);
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        std::memcpy(draw.mMaterialColor, red, sizeof(red));
        draw.mAmbient[0] = draw.mAmbient[1] = draw.mAmbient[2] = 1.0f;
        draw.mEye[2] = c.mDistance;
        draw.mbFog = true;
        draw.mFogColor[2] = 1.0f; // blue
        draw.mFogNear = 2.0f;
        draw.mFogFar = 6.0f;
        mpBackend->SetRenderState(eRenderBackendCullMode, 1);
        mpBackend->Clear(kRenderClearTarget | kRenderClearDepth, kBlack, 1.0f, 0);
        DrawAndRead(draw, 2);
        const std::uint32_t centre = At(kWidth / 2, kHeight / 2);
        EXPECT_NEAR(Channel(centre, 16), Byte(1.0f - c.mFog), 2);
        EXPECT_NEAR(Channel(centre, 0), Byte(c.mFog), 2);
    }
    // Without fog the same draw keeps its colour at any distance.
    RenderMeshDraw clear = FacingSquare([this](const std::vector<float>& v) { return Buffer(v); },
                                        [this](const std::vector<std::uint16_t>& v) { return Buffer(v); }, 0);
    clear.mAmbient[0] = clear.mAmbient[1] = clear.mAmbient[2] = 1.0f;
    clear.mEye[2] = 50.0f;
    clear.mFogColor[2] = 1.0f;
    clear.mFogFar = 6.0f;
    DrawAndRead(clear, 2);
    EXPECT_EQ(Count(0xFFFFFFFFu), kWidth * kHeight);
}

// Highlights of a point light over a square facing +z, with a black material: only the
// highlight shows, the light's colour times the specular colour times (n . h)^exponent.
TEST_F(GlRenderBackendTest, ASpecularHighlightPeaksWhereTheLightMirrorsIntoTheEye) {
    const float light[3] = {1.2f, 0.0f, 1.0f};
    const float eye[3] = {0.0f, 0.0f, 1.0f};
    const float exponent = 20.0f;
    const float specular = 0.8f;
    const auto make = [&](std::uint32_t features) {
        RenderMeshDraw draw = FacingSquare([this](const std::vector<float>& v) { return Buffer(v); },
                                           [this](const std::vector<std::uint16_t>& v) { return Buffer(v); }, 0);
        draw.mFeatures = features;
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        std::memcpy(draw.mMaterialColor, black, sizeof(black));
        std::memcpy(draw.mPointPositions[0], light, sizeof(light));
        draw.mPointPositions[0][3] = 20.0f;
        draw.mPointNear[0] = 10.0f;
        draw.mPointColors[0][0] = draw.mPointColors[0][1] = draw.mPointColors[0][2] = 1.0f;
        std::memcpy(draw.mEye, eye, sizeof(eye));
        draw.mSpecularColor[0] = draw.mSpecularColor[1] = draw.mSpecularColor[2] = specular;
        draw.mSpecularExponent = exponent;
        return draw;
    };
    mpBackend->SetRenderState(eRenderBackendCullMode, 1);
    DrawAndRead(make(0x40), 2);
    // The formula at the centre of a pixel of the row.
    const int row = kHeight / 2;
    const auto expected = [&](int x) {
        const float wx = (static_cast<float>(x) + 0.5f) / kWidth * 4.0f - 2.0f;
        const float wy = 2.0f - (static_cast<float>(row) + 0.5f) / kHeight * 4.0f;
        float toLight[3] = {light[0] - wx, light[1] - wy, light[2]};
        float toEye[3] = {eye[0] - wx, eye[1] - wy, eye[2]};
        const auto normalise = [](float* v) {
            const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            for (int k = 0; k < 3; ++k)
                v[k] /= length;
        };
        normalise(toLight);
        normalise(toEye);
        float half[3] = {toLight[0] + toEye[0], toLight[1] + toEye[1], toLight[2] + toEye[2]};
        normalise(half);
        return Byte(specular * std::pow(half[2], exponent));
    };
    // The mirror point between a light at height 1 over x = 1.2 and the eye over x = 0 is x =
    // 0.6: pixel (0.6 / 4 + 0.5) * 64 = 41.6, where the highlight nears the specular colour.
    int brightest = 0;
    for (int x = 0; x < kWidth; ++x)
        brightest = Channel(At(x, row), 8) > Channel(At(brightest, row), 8) ? x : brightest;
    EXPECT_NEAR(brightest, 41, 1);
    EXPECT_NEAR(Channel(At(brightest, row), 8), Byte(specular), 5);
    for (int x : {20, 32, brightest, 48, 60}) {
        SCOPED_TRACE("column " + std::to_string(x));
        EXPECT_NEAR(Channel(At(x, row), 8), expected(x), 3);
    }
    // Without the specular feature bit the same draw stays black.
    mpBackend->Clear(kRenderClearTarget | kRenderClearDepth, kBlack, 1.0f, 0);
    DrawAndRead(make(0), 2);
    EXPECT_EQ(Count(kBlack), kWidth * kHeight);
}

// A colour grade over a gradient: levels (black, white, intensity, saturations), then the tint,
// as RenderColorGrade states them, inside its rectangle only.
TEST_F(GlRenderBackendTest, TintAndLevelsGradeAGradientByTheirFormula) {
    std::vector<std::uint32_t> texels;
    for (std::uint32_t x = 0; x < 64; ++x)
        texels.push_back(0xFF000000u | (x * 4) << 16 | (255 - x * 4) << 8 | 0x60u);
    const RenderTextureId gradient = Texture(64, 1, eRenderFormatA8R8G8B8, texels.data(), 64 * 4);
    ASSERT_NE(gradient, 0u);
    struct Case {
        const char* mName;
        RenderColorGrade mGrade;
    };
    std::vector<Case> cases;
    const auto add = [&](const char* name, auto&& fill) {
        RenderColorGrade grade;
        fill(grade);
        cases.push_back({name, grade});
    };
    add("a half tint toward green", [](RenderColorGrade& g) {
        g.mbTint = true;
        g.mTint[1] = 1.0f;
        g.mTintOpacity = 0.5f;
    });
    add("levels from a quarter to three quarters", [](RenderColorGrade& g) {
        g.mbLevels = true;
        g.mBlack = 0.25f;
        g.mWhite = 0.75f;
    });
    add("levels at half intensity, no saturation", [](RenderColorGrade& g) {
        g.mbLevels = true;
        g.mIntensity = 0.5f;
        g.mSaturation[3] = 0.0f;
    });
    add("red saturation doubled, then a tint", [](RenderColorGrade& g) {
        g.mbLevels = true;
        g.mSaturation[0] = 2.0f;
        g.mbTint = true;
        g.mTint[0] = g.mTint[1] = g.mTint[2] = 1.0f;
        g.mTintOpacity = 0.25f;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        mpBackend->Clear(kRenderClearTarget | kRenderClearDepth, kBlack, 1.0f, 0);
        mpBackend->DrawTexturedRect(gradient, 0, 0, kWidth, kHeight, 0xFFFFFFFFu);
        // The bottom 8 rows stay out of the rectangle.
        mpBackend->GradeColors(c.mGrade, 0, 0, kWidth, kHeight - 8);
        Read();
        const RenderColorGrade& g = c.mGrade;
        for (int x = 0; x < kWidth; x += 7) {
            float rgb[3] = {static_cast<float>(x * 4) / 255.0f, static_cast<float>(255 - x * 4) / 255.0f,
                            static_cast<float>(0x60) / 255.0f};
            if (g.mbLevels) {
                for (float& channel : rgb)
                    channel = std::clamp((channel - g.mBlack) / (g.mWhite - g.mBlack), 0.0f, 1.0f) * g.mIntensity;
                const float grey = 0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2];
                for (int k = 0; k < 3; ++k)
                    rgb[k] = std::clamp(grey + (rgb[k] - grey) * g.mSaturation[k] * g.mSaturation[3], 0.0f, 1.0f);
            }
            if (g.mbTint) {
                for (int k = 0; k < 3; ++k)
                    rgb[k] += (g.mTint[k] - rgb[k]) * g.mTintOpacity;
            }
            const std::uint32_t pixel = At(x, 10);
            SCOPED_TRACE("column " + std::to_string(x));
            EXPECT_NEAR(Channel(pixel, 16), Byte(rgb[0]), 2);
            EXPECT_NEAR(Channel(pixel, 8), Byte(rgb[1]), 2);
            EXPECT_NEAR(Channel(pixel, 0), Byte(rgb[2]), 2);
            EXPECT_EQ(At(x, kHeight - 1), texels[static_cast<std::size_t>(x)]);
        }
    }
}

// A caster drawn with the shadow-casting effect into a float map leaves its depth there (a
// square of half size 1 at depth 0.5: the middle 32 x 24 pixels). A lit receiver behind it
// reading that map through the same view loses, where the caster hides it, the light of the
// map's shadow light, but what passes through the shadow colour: E (1 - C) i is taken from its
// direct light, never more than that light gives, and its texture and ambient light stay. Light
// beyond white loses its share: min(a + d, 1) (a + d') / (a + d).
TEST_F(GlRenderBackendTest, AShadowTakesItsLightFromTheReceiverWhereACasterIsNearerTheLight) {
    const auto floats = [this](const std::vector<float>& v) { return Buffer(v); };
    const auto shorts = [this](const std::vector<std::uint16_t>& v) { return Buffer(v); };
    const RenderTextureId map = mpBackend->CreateTexture(kWidth, kHeight, 1, eRenderFormatR32F, eRenderPoolDefault);
    ASSERT_TRUE(mpBackend->SetRenderTarget(map));
    mpBackend->Clear(kRenderClearTarget | kRenderClearDepth, 0xFFFFFFFFu, 1.0f, 0);
    mpBackend->SetRenderState(eRenderBackendCullMode, 1);
    mpBackend->SetRenderState(eRenderBackendDepthTest, 1);
    mpBackend->SetRenderState(eRenderBackendDepthWrite, 1);
    mpBackend->SetRenderState(eRenderBackendDepthFunction, 4);
    RenderMeshDraw caster = FacingSquare(floats, shorts, 13);
    caster.mStreams[eRenderMeshPosition] = {floats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}), 12, 4};
    mpBackend->SetMeshDraw(&caster);
    mpBackend->DrawPrimitive(kRenderPrimitiveTriangleList, 0, 2);
    mpBackend->SetMeshDraw(nullptr);
    ASSERT_TRUE(mpBackend->SetRenderTarget(0));

    // The receiver at depth 0.75, textured (1, 0.5, 0.25) | (0.5, 0.75, 1) across, lit by an
    // ambient 0.3 and a light of 0.5 straight at it; the shadow light (0.8) shines the same way.
    const float texels[2][3] = {{1.0f, 0.502f, 0.251f}, {0.502f, 0.753f, 1.0f}};
    const RenderTextureId texture =
        Texture(2, 1, eRenderFormatA8R8G8B8, std::vector<std::uint32_t>{0xFFFF8040u, 0xFF80C0FFu}.data(), 8);
    mpBackend->SetTexture(kRenderStageDiffuse, texture);
    RenderMeshDraw receiver = FacingSquare(floats, shorts, 0);
    receiver.mStreams[eRenderMeshTexCoord0] = {floats({0, 1, 1, 1, 1, 0, 0, 0}), 8, 4};
    receiver.mWorld[14] = -1.0f;
    for (int i = 0; i < 3; ++i) {
        receiver.mAmbient[i] = 0.3f;
        receiver.mLightColor[i] = 0.5f;
        receiver.mShadowLights[0].mColor[i] = 0.8f;
    }
    receiver.mLightDirection[2] = -1.0f;
    receiver.mShadowLights[0].mDirection[2] = -1.0f;
    receiver.mShadowLightCount = 1;
    receiver.mShadowMaps[0] = map;
    receiver.mShadowMapCount = 1;
    std::memcpy(receiver.mShadowMatrices[0], caster.mViewProjection, sizeof(receiver.mShadowMatrices[0]));
    receiver.mShadowColor[0] = 0.2f; // a red-brown shadow colour
    receiver.mShadowColor[1] = 0.1f;
    // Each pixel against the texel under it times the light: shadowed inside the caster's
    // square, lit outside (0.8 unless said).
    const auto wrongPixels = [&](const float(&shadowed)[3], float lit = 0.8f) {
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool inside = x >= 16 && x < 48 && y >= 12 && y < 36;
                const float* texel = texels[x < kWidth / 2 ? 0 : 1];
                for (int k = 0; k < 3; ++k) {
                    const float light = inside ? shadowed[k] : lit;
                    wrong += std::abs(Channel(At(x, y), 16 - 8 * k) - Byte(texel[k] * light)) > 2 ? 1 : 0;
                }
            }
        }
        return wrong;
    };
    struct Case {
        const char* mName;
        float mIntensity;
        float mShadowLight; // of white
        float mShadowed[3]; // the light left in the shadow
        float mLight = 0.5f;
        float mLit = 0.8f; // outside the shadow
    };
    const Case cases[] = {
        // 0.5 - 0.8 (1 - C): nothing of the direct light is left; the ambient light stays.
        {"intensity 1", 1.0f, 0.8f, {0.3f, 0.3f, 0.3f}},
        // 0.5 - 0.4 (1 - C) = (0.18, 0.14, 0.1), over the ambient 0.3.
        {"intensity 0.5", 0.5f, 0.8f, {0.48f, 0.44f, 0.4f}},
        {"intensity 0", 0.0f, 0.8f, {0.8f, 0.8f, 0.8f}},
        // A weaker shadow light takes less: 0.5 - 0.25 (1 - C).
        {"a shadow light of 0.25", 1.0f, 0.25f, {0.6f, 0.575f, 0.55f}},
        // 0.3 + 1.2 is white; the shadow leaves 0.3 + 1.2 - 0.5 (1 - C) of the 1.5.
        {"light beyond white", 1.0f, 0.5f, {1.1f / 1.5f, 1.05f / 1.5f, 1.0f / 1.5f}, 1.2f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        receiver.mShadowIntensity = c.mIntensity;
        for (int k = 0; k < 3; ++k) {
            receiver.mShadowLights[0].mColor[k] = c.mShadowLight;
            receiver.mLightColor[k] = c.mLight;
        }
        mpBackend->Clear(kRenderClearTarget | kRenderClearDepth, kBlack, 1.0f, 0);
        DrawAndRead(receiver, 2);
        EXPECT_EQ(wrongPixels(c.mShadowed, c.mLit), 0) << std::hex << At(20, 20) << " " << At(40, 20);
    }
    receiver.mShadowIntensity = 1.0f;
    for (int k = 0; k < 3; ++k) {
        receiver.mShadowLights[0].mColor[k] = 0.8f;
        receiver.mLightColor[k] = 0.5f;
    }
    const float fullShadow[3] = {0.3f, 0.3f, 0.3f};
    const float lit[3] = {0.8f, 0.8f, 0.8f};

    // Two maps of the one light hide it once, not twice: the same as one map.
    receiver.mShadowMaps[1] = map;
    receiver.mShadowMapCount = 2;
    std::memcpy(receiver.mShadowMatrices[1], caster.mViewProjection, sizeof(receiver.mShadowMatrices[1]));
    receiver.mShadowIntensity = 0.5f;
    mpBackend->Clear(kRenderClearTarget | kRenderClearDepth, kBlack, 1.0f, 0);
    DrawAndRead(receiver, 2);
    const float halfShadow[3] = {0.48f, 0.44f, 0.4f};
    EXPECT_EQ(wrongPixels(halfShadow), 0);
    receiver.mShadowMapCount = 1;
    receiver.mShadowIntensity = 1.0f;

    // A point shadow light takes its light by its falloff: out of its range, nothing.
    receiver.mShadowLights[0].mbPoint = true;
    receiver.mShadowLights[0].mPosition[2] = 10.0f;
    receiver.mShadowLights[0].mRange = 2.0f;
    mpBackend->Clear(kRenderClearTarget | kRenderClearDepth, kBlack, 1.0f, 0);
    DrawAndRead(receiver, 2);
    EXPECT_EQ(wrongPixels(lit), 0);
    receiver.mShadowLights[0] = {};
    receiver.mShadowLights[0].mDirection[2] = -1.0f;
    for (float& channel : receiver.mShadowLights[0].mColor)
        channel = 0.8f;

    // A receiver in front of the caster is lit.
    receiver.mWorld[14] = 0.5f;
    mpBackend->Clear(kRenderClearTarget | kRenderClearDepth, kBlack, 1.0f, 0);
    DrawAndRead(receiver, 2);
    EXPECT_EQ(wrongPixels(lit), 0);

    // A receiver beyond the map's far plane (depth 1.25 through the map's view, seen through a
    // deeper one) lies behind the caster all the same.
    receiver.mWorld[14] = -3.0f;
    receiver.mViewProjection[10] = -0.125f; // depth 0.5 - z / 8
    mpBackend->Clear(kRenderClearTarget | kRenderClearDepth, kBlack, 1.0f, 0);
    DrawAndRead(receiver, 2);
    EXPECT_EQ(wrongPixels(fullShadow), 0);
    mpBackend->SetTexture(kRenderStageDiffuse, 0);
    mpBackend->ReleaseTexture(map);
}

// The maps of the lit effect on a white square facing the viewer, which fills the picture with
// its coordinates running (0, 0) at the top left to (1, 1) at the bottom right, lit by an
// ambient colour and a directional light. Each case binds its map and compares a pixel with the
// formula the README states for it.
class GlMapTest : public GlRenderBackendTest {
protected:
    static constexpr int kNoStage = -1;

    RenderMeshDraw Square(std::uint32_t features) {
        RenderMeshDraw draw = FacingSquare([this](const std::vector<float>& v) { return Buffer(v); },
                                           [this](const std::vector<std::uint16_t>& v) { return Buffer(v); }, 0);
        draw.mFeatures = features;
        draw.mStreams[eRenderMeshTexCoord0] = {Buffer(std::vector<float>{0, 1, 1, 1, 1, 0, 0, 0}), 8, 4};
        // Far along +z: every direction to the eye is +z within a hundredth.
        draw.mEye[2] = 100.0f;
        return draw;
    }
    void Light(RenderMeshDraw& draw, float ambient, float light, const float (&direction)[3]) {
        for (int i = 0; i < 3; ++i) {
            draw.mAmbient[i] = ambient;
            draw.mLightColor[i] = light;
            draw.mLightDirection[i] = direction[i];
        }
    }
    // The map on its stage (null texture: unbound), the square drawn, the map unbound again.
    void DrawWithMap(const RenderMeshDraw& draw, int stage, RenderTextureId map) {
        mpBackend->Clear(kRenderClearTarget | kRenderClearDepth, kBlack, 1.0f, 0);
        mpBackend->SetRenderState(eRenderBackendCullMode, 1);
        if (stage != kNoStage)
            mpBackend->SetTexture(stage, map);
        DrawAndRead(draw, 2);
        if (stage != kNoStage)
            mpBackend->SetTexture(stage, 0);
    }
    RenderTextureId Texels(std::int32_t width, std::int32_t height, const std::vector<std::uint32_t>& texels) {
        return Texture(width, height, eRenderFormatA8R8G8B8, texels.data(), static_cast<std::size_t>(width) * 4);
    }
    void ExpectRgb(int x, int y, float r, float g, float b) {
        const std::uint32_t pixel = At(x, y);
        EXPECT_NEAR(Channel(pixel, 16), Byte(std::min(r, 1.0f)), 2) << std::hex << pixel;
        EXPECT_NEAR(Channel(pixel, 8), Byte(std::min(g, 1.0f)), 2) << std::hex << pixel;
        EXPECT_NEAR(Channel(pixel, 0), Byte(std::min(b, 1.0f)), 2) << std::hex << pixel;
    }
    static constexpr float kAtViewer[3] = {0.0f, 0.0f, -1.0f};
};

// Detail: the colour times twice the detail texel (grey 0.5 leaves it), held to white; no
// feature bit asks for it, the set's map does.
TEST_F(GlMapTest, ADetailMapMultipliesTheColourByTwiceItsTexel) {
    RenderMeshDraw draw = Square(0);
    Light(draw, 0.4f, 0.4f, kAtViewer);
    // Left half (0.25, 0.5, 0.75), right half grey 0.5.
    const RenderTextureId detail = Texels(2, 1, {0xFF4080BFu, 0xFF808080u});
    DrawWithMap(draw, kRenderStageDetail, detail);
    ExpectRgb(10, 24, 0.8f * 2 * 0.25f, 0.8f * 2 * 0.5f, 0.8f * 2 * 0.75f);
    ExpectRgb(50, 24, 0.8f * 2 * 0.502f, 0.8f * 2 * 0.502f, 0.8f * 2 * 0.502f);
    DrawWithMap(draw, kNoStage, 0);
    ExpectRgb(10, 24, 0.8f, 0.8f, 0.8f);
}

// Ambient map (feature 0x20): only the ambient light is multiplied by its texel.
TEST_F(GlMapTest, AnAmbientMapScalesTheAmbientLightOnly) {
    const RenderTextureId map = Texels(1, 1, {0xFF8040FFu}); // (0.5, 0.25, 1)
    RenderMeshDraw draw = Square(0x20);
    Light(draw, 0.4f, 0.4f, kAtViewer);
    DrawWithMap(draw, kRenderStageAmbient, map);
    ExpectRgb(32, 24, 0.4f * 0.502f + 0.4f, 0.4f * 0.251f + 0.4f, 0.4f + 0.4f);
    // Without the feature bit the map is not read.
    draw.mFeatures = 0;
    DrawWithMap(draw, kRenderStageAmbient, map);
    ExpectRgb(32, 24, 0.8f, 0.8f, 0.8f);
}

// Specular colour map (features 0x40 and 0x4): the highlight times the map's texel, over a black
// material; the light straight at the face and the eye far in front give n . h = 1.
TEST_F(GlMapTest, ASpecularColourMapColoursTheHighlight) {
    const RenderTextureId map = Texels(2, 1, {0xFFFF8000u, 0xFF0080FFu});
    RenderMeshDraw draw = Square(0x44);
    Light(draw, 0.0f, 1.0f, kAtViewer);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(draw.mMaterialColor, black, sizeof(black));
    for (float& channel : draw.mSpecularColor)
        channel = 0.8f;
    draw.mSpecularExponent = 20.0f;
    DrawWithMap(draw, kRenderStageSpecularColor, map);
    ExpectRgb(20, 24, 0.8f, 0.8f * 0.502f, 0.0f);
    ExpectRgb(44, 24, 0.0f, 0.8f * 0.502f, 0.8f);
    // The specular bit alone: the plain highlight colour.
    draw.mFeatures = 0x40;
    DrawWithMap(draw, kRenderStageSpecularColor, map);
    ExpectRgb(20, 24, 0.8f, 0.8f, 0.8f);
}

// Environment (feature 0x10): the colour mixed toward the map by the reflectivity, the map read
// where the eye's ray goes after the face mirrors it: seen from above, the ray goes down and
// reads the lower half of a latitude-longitude map; seen from below, the upper half.
TEST_F(GlMapTest, AnEnvironmentMapIsMixedInByTheReflectivityWhereTheMirroredRayPoints) {
    const RenderTextureId map = Texels(1, 2, {0xFF0000FFu, 0xFFFF0000u}); // sky blue, ground red
    RenderMeshDraw draw = Square(0x10);
    Light(draw, 0.4f, 0.4f, kAtViewer);
    draw.mReflectivity = 0.25f;
    struct Case {
        const char* mName;
        float mEyeY;
        float mEnv[3];
    };
    const Case cases[] = {{"from above", 100.0f, {1, 0, 0}}, {"from below", -100.0f, {0, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        draw.mEye[1] = c.mEyeY;
        DrawWithMap(draw, kRenderStageEnvironment, map);
        ExpectRgb(32, 24, 0.8f + (c.mEnv[0] - 0.8f) * 0.25f, 0.8f + (c.mEnv[1] - 0.8f) * 0.25f,
                  0.8f + (c.mEnv[2] - 0.8f) * 0.25f);
    }
    draw.mReflectivity = 0.0f;
    DrawWithMap(draw, kRenderStageEnvironment, map);
    ExpectRgb(32, 24, 0.8f, 0.8f, 0.8f);
}

// A cube environment map (six flat faces) on a sphere of radius 1.5 seen from far along +z:
// where the normal leans t from the view, the mirrored ray leans 2 t, and the pixel takes the
// colour of the face its major axis points to: +z at the centre, the side faces at 40 degrees,
// the face behind (-z) near the rim at 75 degrees.
TEST_F(GlMapTest, ACubeEnvironmentMapGivesEachPixelTheFaceItsMirroredRayPointsTo) {
    const std::uint32_t faces[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                    0xFFFFFF00u, 0xFFFF00FFu, 0xFF00FFFFu}; // +x, -x, +y, -y, +z, -z
    constexpr std::int32_t kSide = 4;
    std::vector<std::uint32_t> texels;
    for (std::uint32_t face : faces)
        texels.insert(texels.end(), kSide * kSide, face);
    const RenderTextureId cube = mpBackend->CreateCubeTexture(kSide, texels.data());
    ASSERT_NE(cube, 0u);

    constexpr float kRadius = 1.5f;
    constexpr int kRings = 32;
    constexpr int kSegments = 64;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::uint16_t> indices;
    for (int i = 0; i <= kRings; ++i) {
        const float polar = 3.14159265f * static_cast<float>(i) / kRings;
        for (int j = 0; j <= kSegments; ++j) {
            const float around = 6.28318531f * static_cast<float>(j) / kSegments;
            const float n[3] = {std::sin(polar) * std::cos(around), std::cos(polar),
                                std::sin(polar) * std::sin(around)};
            for (float c : n) {
                normals.push_back(c);
                positions.push_back(c * kRadius);
            }
        }
    }
    for (int i = 0; i < kRings; ++i) {
        for (int j = 0; j < kSegments; ++j) {
            const auto a = static_cast<std::uint16_t>(i * (kSegments + 1) + j);
            const auto b = static_cast<std::uint16_t>(a + kSegments + 1);
            indices.insert(indices.end(), {a, b, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 1),
                                           b, static_cast<std::uint16_t>(b + 1)});
        }
    }
    RenderMeshDraw draw = Square(0x10);
    draw.mStreams[eRenderMeshPosition] = {Buffer(positions), 12, static_cast<std::uint32_t>(positions.size() / 3)};
    draw.mStreams[eRenderMeshNormal] = {Buffer(normals), 12, static_cast<std::uint32_t>(normals.size() / 3)};
    draw.mStreams[eRenderMeshTexCoord0] = {Buffer(std::vector<float>(positions.size() / 3 * 2, 0.0f)), 8,
                                           static_cast<std::uint32_t>(positions.size() / 3)};
    draw.mIndexBuffer = Buffer(indices);
    draw.mIndexCount = static_cast<std::uint32_t>(indices.size());
    Light(draw, 1.0f, 0.0f, kAtViewer);
    draw.mReflectivity = 1.0f;
    mpBackend->Clear(kRenderClearTarget | kRenderClearDepth, kBlack, 1.0f, 0);
    // The near half hides the far one.
    mpBackend->SetRenderState(eRenderBackendCullMode, 1);
    mpBackend->SetRenderState(eRenderBackendDepthTest, 1);
    mpBackend->SetRenderState(eRenderBackendDepthWrite, 1);
    mpBackend->SetRenderState(eRenderBackendDepthFunction, 4);
    mpBackend->SetTexture(kRenderStageEnvironment, cube);
    DrawAndRead(draw, static_cast<std::uint32_t>(indices.size() / 3));
    mpBackend->SetTexture(kRenderStageEnvironment, 0);

    struct Case {
        const char* mName;
        float mLean;         // degrees from the view
        float mDx, mDy;      // the side it leans to
        std::uint32_t mFace; // the face the mirrored ray reads
    };
    const Case cases[] = {{"centre", 0.0f, 1.0f, 0.0f, faces[4]},   {"right", 40.0f, 1.0f, 0.0f, faces[0]},
                          {"left", 40.0f, -1.0f, 0.0f, faces[1]},   {"top", 40.0f, 0.0f, 1.0f, faces[2]},
                          {"bottom", 40.0f, 0.0f, -1.0f, faces[3]}, {"right rim", 75.0f, 1.0f, 0.0f, faces[5]},
                          {"top rim", 75.0f, 0.0f, 1.0f, faces[5]}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The orthographic view: x -2..2 across 64 pixels, y 2..-2 down 48 rows.
        const float offset = kRadius * std::sin(c.mLean * 3.14159265f / 180.0f);
        const int x = static_cast<int>((offset * c.mDx + 2.0f) * static_cast<float>(kWidth) / 4.0f);
        const int y = static_cast<int>((2.0f - offset * c.mDy) * static_cast<float>(kHeight) / 4.0f);
        const auto unit = [&](int shift) { return static_cast<float>(Channel(c.mFace, shift)) / 255.0f; };
        ExpectRgb(std::min(x, kWidth - 1), std::min(y, kHeight - 1), unit(16), unit(8), unit(0));
    }
    mpBackend->ReleaseTexture(cube);
}

// Bump (feature 0x2): a height map rising by 16 / 255 a texel along u bends the normal to
// (-slope d, 0, 1) normalised, d the bump depth; a light from the +x side lights the face less
// the deeper the bump. A normal map's texel is the normal, (2 c - 1) times (d, d, 1).
TEST_F(GlMapTest, ABumpMapBendsTheNormalByItsSlopeTimesTheBumpDepth) {
    std::vector<std::uint32_t> ramp;
    for (std::uint32_t i = 0; i < 16; ++i)
        ramp.push_back(0xFF000000u | (i * 16u) << 16);
    const RenderTextureId heights = Texels(16, 1, ramp);
    // The light shines toward -x and -z: the flat face takes 0.8 of it.
    const float slanted[3] = {-0.6f, 0.0f, -0.8f};
    RenderMeshDraw draw = Square(0x2);
    Light(draw, 0.0f, 1.0f, slanted);
    const float slope = 16.0f / 255.0f;
    for (float depth : {0.0f, 2.6f, 4.0f, 8.0f}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        draw.mBumpDepth = depth;
        DrawWithMap(draw, kRenderStageBump, heights);
        const float x = -slope * depth;
        const float lit = (0.6f * x + 0.8f) / std::sqrt(x * x + 1.0f);
        // Columns away from the last texel, whose next one wraps to the first.
        for (int column : {6, 30, 50})
            ExpectRgb(column, 24, lit, lit, lit);
    }
    // A normal map of the light's own direction (0.6, 0, 0.8) faces the light fully; with depth
    // 0 the face's own normal is kept.
    const RenderTextureId normals = Texels(1, 1, {0xFFCC80E6u});
    draw.mbBumpAsNormalMap = true;
    draw.mBumpDepth = 1.0f;
    DrawWithMap(draw, kRenderStageBump, normals);
    ExpectRgb(32, 24, 1.0f, 1.0f, 1.0f);
    draw.mBumpDepth = 0.0f;
    DrawWithMap(draw, kRenderStageBump, normals);
    ExpectRgb(32, 24, 0.8f, 0.8f, 0.8f);
}

// The texture's transform (rows as the world's: (u, v, 0, 1) times it) on a 2 x 2 texture, red
// green over blue white, read at columns 8, 24, 40, 56 of rows 12 and 36 (u 0.13 to 0.88, v 0.25
// and 0.75): move U 0.5 swaps the halves; scale U 2 about the centre (u' = 2 u - 0.5) shows the
// texture twice across; a quarter turn about the centre (u' = 1 - v, v' = u) turns it. Every
// map on the first coordinates takes it (a detail map); the light map on the second does not.
TEST_F(GlMapTest, TheTextureTransformMovesScalesAndTurnsEveryMapOnTheFirstCoordinates) {
    constexpr std::uint32_t R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu, W = 0xFFFFFFFFu;
    const RenderTextureId texture = Texels(2, 2, {R, G, B, W});
    struct Case {
        const char* mName;
        float mTransform[16];
        std::uint32_t mRows[2][4];
    };
    const Case cases[] = {
        {"as it is", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {{R, R, G, G}, {B, B, W, W}}},
        {"move U 0.5", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1}, {{G, G, R, R}, {W, W, B, B}}},
        {"scale U 2", {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.5f, 0, 0, 1}, {{G, R, G, R}, {W, B, W, B}}},
        {"a quarter turn", {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1}, {{G, G, W, W}, {R, R, B, B}}},
    };
    RenderMeshDraw draw = Square(0);
    Light(draw, 1.0f, 0.0f, kAtViewer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::memcpy(draw.mTextureTransform, c.mTransform, sizeof(c.mTransform));
        DrawWithMap(draw, kRenderStageDiffuse, texture);
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ(At(8 + 16 * column, 12 + 24 * row), c.mRows[row][column]) << row << ", " << column;
        }
    }

    // A white texture with a detail map of 0.25 | 0.5 grey (twice: 0.5 | 1) and a light map of
    // red | green on the second coordinates, the same as the first: moved by half, the detail
    // swaps its halves and the light map stays.
    std::memcpy(draw.mTextureTransform, cases[1].mTransform, sizeof(cases[1].mTransform));
    draw.mFeatures = 0x8;
    draw.mStreams[eRenderMeshTexCoord1] = draw.mStreams[eRenderMeshTexCoord0];
    mpBackend->SetTexture(kRenderStageDiffuse, Texels(1, 1, {W}));
    mpBackend->SetTexture(kRenderStageLightMap, Texels(2, 1, {R, G}));
    DrawWithMap(draw, kRenderStageDetail, Texels(2, 1, {0xFF404040u, 0xFF808080u}));
    ExpectRgb(16, 24, 1.0f, 0.0f, 0.0f);
    ExpectRgb(48, 24, 0.0f, 0.502f, 0.0f);

    // The movie effect's unlit program, moved, and then a screen quad of the same program: the
    // quad shows its texture as it is.
    mpBackend->SetTexture(kRenderStageLightMap, 0);
    draw.mEffectIndex = 6;
    draw.mFeatures = 0;
    DrawWithMap(draw, kRenderStageDiffuse, texture);
    EXPECT_EQ(At(8, 12), G);
    mpBackend->DrawTexturedRect(texture, 0, 0, kWidth, kHeight, 0xFFFFFFFFu);
    Read();
    EXPECT_EQ(At(8, 12), R);
    EXPECT_EQ(At(56, 36), W);
}

// What the read list says the programs read, they read: every uniform it names is active (has a
// location) in the program of at least one feature set, so a value set into a uniform no
// program uses cannot pass for read.
TEST_F(GlRenderBackendTest, EveryUniformTheReadListNamesIsActiveInSomeProgram) {
    using namespace GlProgram;
    const std::uint32_t pointLights = 3u << kPointLightsShift;
    const std::uint32_t featureSets[] = {
        kLit | kTextured | kFog | kSpecular | kSkinned | kLightMapped | kShadowReceiver | (7u << kShadowMapsShift) |
            kBumped | kEnvironment | kAmbientMapped | kDetailMapped | kSpecularMapped | pointLights,
        kLit | kToon | kTextured | pointLights,
        kDepthOfField,
        kFlat,
        kGrade,
    };
    Set programs;
    for (int i = 0; i < eDrawInputCount; ++i) {
        const auto input = static_cast<RenderDrawInput>(i);
        for (int Locations::*uniform : GlDrawReads::GetUniforms(input)) {
            SCOPED_TRACE(std::string(GetRenderDrawInputName(input)) + ": " + GetUniformName(uniform));
            bool active = false;
            for (std::uint32_t features : featureSets) {
                const Program& program = programs.Get(features);
                ASSERT_NE(program.mName, 0u);
                active = active || program.mLocations.*uniform >= 0;
            }
            EXPECT_TRUE(active);
        }
    }
    programs.Release();
}

TEST_F(GlRenderBackendTest, CullModesKeepTheFacesTheOldDeviceKept) {
    const Cube cube = MakeCube();
    RenderMeshDraw draw;
    draw.mEffectIndex = 0;
    draw.mStreams[eRenderMeshPosition] = {Buffer(cube.mPositions), 12, 24};
    draw.mStreams[eRenderMeshNormal] = {Buffer(cube.mNormals), 12, 24};
    draw.mIndexBuffer = Buffer(cube.mIndices);
    draw.mIndexCount = 36;
    Orthographic(draw.mViewProjection);
    draw.mLightDirection[2] = -1.0f; // lights the front face only
    for (float& channel : draw.mLightColor)
        channel = 1.0f;
    // Without a depth test the back face, drawn after the front one, shows unless culled.
    mpBackend->SetRenderState(eRenderBackendDepthTest, 0);
    struct Case {
        std::uint32_t mCull;
        std::uint32_t mCentre;
    };
    for (const Case& c : {Case{3, 0xFFFFFFFFu}, Case{2, kBlack}}) {
        mpBackend->Clear(kRenderClearTarget, 0xFF0000FFu, 1.0f, 0);
        mpBackend->SetRenderState(eRenderBackendCullMode, c.mCull);
        DrawAndRead(draw, 12);
        EXPECT_EQ(At(32, 24), c.mCentre) << "cull " << c.mCull;
    }
}

TEST_F(GlRenderBackendTest, ASkinnedMeshIsPosedByItsBones) {
    // Two squares, the left on bone 0, the right on bone 1; bone 1 moves up by half the screen.
    const std::vector<float> positions = {-0.75f, -0.25f, 0, -0.25f, -0.25f, 0, -0.25f, 0.25f, 0, -0.75f, 0.25f, 0,
                                          0.25f,  -0.25f, 0, 0.75f,  -0.25f, 0, 0.75f,  0.25f, 0, 0.25f,  0.25f, 0};
    std::vector<float> weights;
    std::vector<std::uint8_t> bones;
    for (int v = 0; v < 8; ++v) {
        weights.insert(weights.end(), {1.0f, 0.0f, 0.0f});
        const std::uint8_t bone = v < 4 ? 0 : 1;
        bones.insert(bones.end(), {bone, bone, bone, bone});
    }
    const std::vector<std::uint16_t> indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    float palette[32] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,    0, 1,
                         1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, 1};
    RenderMeshDraw draw;
    draw.mEffectIndex = 0;
    draw.mFeatures = 0x1;
    draw.mStreams[eRenderMeshPosition] = {Buffer(positions), 12, 8};
    draw.mStreams[eRenderMeshBlendWeights] = {Buffer(weights), 12, 8};
    draw.mStreams[eRenderMeshBlendIndices] = {Buffer(bones), 4, 8};
    draw.mIndexBuffer = Buffer(indices);
    draw.mIndexCount = 12;
    draw.mpBones = palette;
    draw.mBoneCount = 2;
    for (float& channel : draw.mAmbient)
        channel = 1.0f;
    mpBackend->SetRenderState(eRenderBackendCullMode, 1);
    DrawAndRead(draw, 4);
    // Each square is 16 x 12 pixels: the left one at rows 18..29, the right one moved up 12 rows.
    const std::uint32_t white = 0xFFFFFFFFu;
    EXPECT_EQ(Count(white), 2 * 16 * 12);
    EXPECT_EQ(At(8, 18), white);
    EXPECT_EQ(At(40, 6), white);
    EXPECT_EQ(At(40, 17), white);
    EXPECT_EQ(At(40, 18), kBlack);
    EXPECT_EQ(At(40, 29), kBlack);
}

TEST_F(GlRenderBackendTest, TextGlyphQuadsShowTheGlyphsCoverageInTheTextsColour) {
    // A 4 x 4 glyph page holding an "L": the left column and the bottom row are opaque.
    std::vector<std::uint32_t> page(16, 0x00FFFFFFu);
    for (int i = 0; i < 4; ++i) {
        page[static_cast<std::size_t>(i * 4)] = 0xFFFFFFFFu;
        page[static_cast<std::size_t>(12 + i)] = 0xFFFFFFFFu;
    }
    const RenderTextureId glyphs = Texture(4, 4, eRenderFormatA8R8G8B8, page.data(), 16);
    ASSERT_NE(glyphs, 0u);
    // Two glyph quads side by side at the top left, each 16 x 16 pixels (half a unit wide, two
    // thirds of a unit tall), texture corners as the text builds them.
    const float left[2] = {-1.0f, -0.5f};
    std::vector<float> positions;
    std::vector<float> coordinates;
    std::vector<std::uint16_t> indices;
    for (int g = 0; g < 2; ++g) {
        const float x0 = left[g];
        const float x1 = x0 + 0.5f;
        const auto base = static_cast<std::uint16_t>(positions.size() / 3);
        positions.insert(positions.end(),
                         {x0, 1.0f, 0, x1, 1.0f, 0, x1, 1.0f - 2.0f / 3.0f, 0, x0, 1.0f - 2.0f / 3.0f, 0});
        coordinates.insert(coordinates.end(), {0, 0, 1, 0, 1, 1, 0, 1});
        for (int i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<std::uint16_t>(base + i));
    }
    RenderMeshDraw draw;
    draw.mEffectIndex = 5; // the text's effect
    draw.mStreams[eRenderMeshPosition] = {Buffer(positions), 12, 8};
    draw.mStreams[eRenderMeshTexCoord0] = {Buffer(coordinates), 8, 8};
    draw.mIndexBuffer = Buffer(indices);
    draw.mIndexCount = 12;
    for (float& channel : draw.mAmbient)
        channel = 1.0f;
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    std::memcpy(draw.mMaterialColor, yellow, sizeof(yellow));
    mpBackend->SetRenderState(eRenderBackendCullMode, 1);
    mpBackend->SetRenderState(eRenderBackendDepthTest, 0);
    mpBackend->SetRenderState(eRenderBackendBlend, 1);
    mpBackend->SetRenderState(eRenderBackendSourceBlend, 5);
    mpBackend->SetRenderState(eRenderBackendDestinationBlend, 6);
    mpBackend->SetSamplerState(0, eRenderBackendMagFilter, 1);
    mpBackend->SetSamplerState(0, eRenderBackendMinFilter, 1);
    mpBackend->SetTexture(0, glyphs);
    DrawAndRead(draw, 4);
    // Each "L" covers 7 of its 16 texels, each texel 4 x 4 pixels.
    const std::uint32_t text = 0xFFFFFF00u;
    EXPECT_EQ(Count(text), 2 * 7 * 16);
    EXPECT_EQ(At(0, 0), text);
    EXPECT_EQ(At(4, 0), kBlack);
    EXPECT_EQ(At(15, 15), text);
    EXPECT_EQ(At(16, 0), text);
    EXPECT_EQ(At(32, 0), kBlack);
}

TEST_F(GlRenderBackendTest, AnEffectWithoutAProgramDrawsFlatAndIsNamedOnce) {
    const std::vector<float> positions = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    const std::vector<std::uint16_t> indices = {0, 1, 2, 0, 2, 3};
    RenderMeshDraw draw;
    draw.mEffectIndex = 42;
    draw.mpEffectName = "SceneNormal";
    draw.mStreams[eRenderMeshPosition] = {Buffer(positions), 12, 4};
    draw.mIndexBuffer = Buffer(indices);
    draw.mIndexCount = 6;
    const float color[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    std::memcpy(draw.mMaterialColor, color, sizeof(color));
    mpBackend->SetRenderState(eRenderBackendCullMode, 1);
    std::string log;
    DebugOutput::SetCapture(&log);
    mpBackend->SetMeshDraw(&draw);
    mpBackend->DrawPrimitive(kRenderPrimitiveTriangleList, 0, 2);
    mpBackend->DrawPrimitive(kRenderPrimitiveTriangleList, 0, 2);
    mpBackend->SetMeshDraw(nullptr);
    DebugOutput::SetCapture(nullptr);
    Read();
    EXPECT_EQ(Count(0xFF00FF00u), kWidth * kHeight);
    EXPECT_EQ(log, "GlRenderBackend: no program for the effect \"SceneNormal\": it draws in flat colour\n");
    EXPECT_EQ(mpBackend->GetFallbackEffects().size(), 1u);
}

TEST_F(GlRenderBackendTest, RunsPastTheIndicesOrStreamsDrawNothing) {
    const std::vector<float> positions = {-1, -1, 0, 1, -1, 0, 1, 1, 0};
    const std::vector<std::uint16_t> indices = {0, 1, 2};
    RenderMeshDraw draw;
    draw.mEffectIndex = 17;
    draw.mStreams[eRenderMeshPosition] = {Buffer(positions), 12, 3};
    draw.mIndexBuffer = Buffer(indices);
    mpBackend->SetRenderState(eRenderBackendCullMode, 1);
    mpBackend->SetMeshDraw(&draw);
    mpBackend->DrawPrimitive(kRenderPrimitiveTriangleList, 0, 2); // six indices of three
    mpBackend->DrawPrimitive(kRenderPrimitiveTriangleList, 1, 1); // starts one in
    draw.mStreams[eRenderMeshPosition].mVertexCount = 4;          // more than the buffer holds
    mpBackend->DrawPrimitive(kRenderPrimitiveTriangleList, 0, 1);
    mpBackend->SetMeshDraw(nullptr);
    Read();
    EXPECT_EQ(Count(kBlack), kWidth * kHeight);
}

TEST_F(GlRenderBackendTest, DrawsIntoATextureTargetStayOutOfTheBackBuffer) {
    const RenderTextureId target = mpBackend->CreateTexture(8, 8, 1, eRenderFormatA8R8G8B8, eRenderPoolDefault);
    ASSERT_TRUE(mpBackend->SetRenderTarget(target));
    mpBackend->SetViewport({0, 0, 8, 8, 0.0f, 1.0f});
    mpBackend->Clear(kRenderClearTarget, 0xFFFF0000u, 1.0f, 0);
    ASSERT_TRUE(mpBackend->SetRenderTarget(0));
    mpBackend->SetViewport({0, 0, kWidth, kHeight, 0.0f, 1.0f});
    Read();
    EXPECT_EQ(Count(kBlack), kWidth * kHeight);
    // The target, drawn as a texture, shows what was drawn into it.
    mpBackend->DrawTexturedRect(target, 0, 0, 4, 4, 0xFFFFFFFFu);
    Read();
    EXPECT_EQ(Count(0xFFFF0000u), 16);
    mpBackend->ReleaseTexture(target);
}
// On a window of SDL's offscreen driver (EGL, no display); skipped where SDL or GL lacks it. The
// fixture's own EGL display keeps Mesa's driver loaded: SDL ends its display when it quits, which
// alone would unload the driver and leave its allocations to the leak check.
TEST_F(GlRenderBackendTest, AWindowShowsTheFrameAndItsLossStopsEveryGlCall) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SdlWindowSystem windows;
    std::string error;
    if (!windows.Open(&error) || !GlRenderBackend::CanDrawInWindows(&error)) {
        unsetenv("SDL_VIDEODRIVER");
        GTEST_SKIP() << "no OpenGL window here: " << error;
    }
    windows.SetOpenGlWindows(true);
    WindowCreateParams create;
    create.mTitle = "Game Window";
    create.mRect = WindowRect{0, 0, 64, 48};
    const WindowHandle window = windows.CreateWindow(create);
    ASSERT_NE(window, kNoWindow);
    GlRenderBackend backend(windows);
    RenderPresentParams params;
    params.mWindow = window;
    params.mBackBufferWidth = 64;
    params.mBackBufferHeight = 48;
    ASSERT_EQ(backend.CreateDevice(params), eRenderOk);
    ASSERT_TRUE(backend.IsDrawing());
    backend.SetViewport({0, 0, 64, 48, 0.0f, 1.0f});
    backend.Clear(kRenderClearTarget, 0xFF336699u, 1.0f, 0);
    EXPECT_EQ(backend.Present(), eRenderOk);
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(backend.GetFrontBufferData(&pixels, nullptr, nullptr));
    EXPECT_EQ(pixels.at(0), 0xFF336699u);

    // The window goes first (its context with it): nothing may reach GL any more.
    windows.DestroyWindow(window);
    EXPECT_FALSE(backend.IsDrawing());
    backend.Clear(kRenderClearTarget, 0xFF000000u, 1.0f, 0);
    EXPECT_EQ(backend.Present(), eRenderOk);
    backend.ReleaseDevice();
    unsetenv("SDL_VIDEODRIVER");
}

// After-effect passes drawn one by one as the chains draw them, from textures of the test's own.
class GlAfterEffectPassTest : public GlRenderBackendTest {
protected:
    struct Map {
        RenderScreenMap mMap;
        RenderTextureId mTexture;
    };

    RenderTextureId Target() {
        const RenderTextureId target =
            mpBackend->CreateTexture(kWidth, kHeight, 1, eRenderFormatA8R8G8B8, eRenderPoolDefault);
        EXPECT_NE(target, 0u);
        return target;
    }
    RenderTextureId Uniform(std::uint32_t color) {
        const std::vector<std::uint32_t> texels(kWidth * kHeight, color);
        return Texture(kWidth, kHeight, eRenderFormatA8R8G8B8, texels.data(), kWidth * 4);
    }
    // A square of the colour on transparent black: columns and rows 24 to 39 and 16 to 31.
    RenderTextureId Square(std::uint32_t color) {
        std::vector<std::uint32_t> texels(kWidth * kHeight, 0u);
        for (int y = 16; y < 32; ++y)
            for (int x = 24; x < 40; ++x)
                texels[static_cast<std::size_t>(y * kWidth + x)] = color;
        return Texture(kWidth, kHeight, eRenderFormatA8R8G8B8, texels.data(), kWidth * 4);
    }
    // One pass into the target (0: the back buffer).
    void Pass(RenderTextureId target, const RenderScreenEffect& base, std::int32_t pass,
              std::initializer_list<Map> maps) {
        ASSERT_TRUE(mpBackend->SetRenderTarget(target));
        RenderScreenEffect effect = base;
        effect.mPass = pass;
        for (const Map& map : maps)
            effect.mMaps[map.mMap] = map.mTexture;
        mpBackend->DrawScreenEffect(effect);
        ASSERT_TRUE(mpBackend->SetRenderTarget(0));
    }
    // The blur steps 34 .. 33 + steps from the source, each across then down; answers the last.
    RenderTextureId Blur(RenderTextureId source, int steps) {
        const RenderTextureId temp = Target();
        RenderTextureId from = source;
        for (int step = 0; step < steps; ++step) {
            RenderScreenEffect blur;
            blur.mEffectType = 34 + step;
            const RenderScreenMap map =
                step == 0 ? eScreenMapFrame : static_cast<RenderScreenMap>(eScreenMapGauss1 + step - 1);
            const RenderTextureId out = Target();
            Pass(temp, blur, 0, {{map, from}});
            Pass(out, blur, 1, {{eScreenMapTemp, temp}});
            from = out;
        }
        return from;
    }
    // The share of a [1 2 1] / 4 blur applied n times that lies at offsets below -d (a pixel d
    // outside an edge of a wide bright area gets this much of it).
    static float EdgeShare(int n, int d) {
        std::vector<double> kernel = {1.0};
        for (int i = 0; i < n; ++i) {
            std::vector<double> next(kernel.size() + 2, 0.0);
            for (std::size_t k = 0; k < kernel.size(); ++k) {
                next[k] += kernel[k] / 4.0;
                next[k + 1] += kernel[k] / 2.0;
                next[k + 2] += kernel[k] / 4.0;
            }
            kernel = next;
        }
        double share = 0.0;
        for (int k = 0; k < static_cast<int>(kernel.size()); ++k) {
            if (k - n <= -d)
                share += kernel[static_cast<std::size_t>(k)];
        }
        return static_cast<float>(share);
    }
};

TEST_F(GlAfterEffectPassTest, TheBackendDrawsTheTableWithOnePassEachButTwoForTheBlurSteps) {
    for (std::int32_t type : {34, 35, 36, 37})
        EXPECT_EQ(mpBackend->GetScreenEffectPassCount(type), 2) << type;
    for (std::int32_t type : {31, 32, 29, 30, 47, 48, 40, 41})
        EXPECT_EQ(mpBackend->GetScreenEffectPassCount(type), 1) << type;
    for (std::int32_t type : {38, 33, 21, 28, 49})
        EXPECT_EQ(mpBackend->GetScreenEffectPassCount(type), 0) << type;
}

// The levels into a target, then the tint from it into the picture, as the frame runs them.
TEST_F(GlAfterEffectPassTest, LevelsThenTintGradeAGradientByTheGradeFormula) {
    std::vector<std::uint32_t> texels;
    for (int y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < 64; ++x)
            texels.push_back(0xFF000000u | (x * 4) << 16 | (255 - x * 4) << 8 | 0x60u);
    const RenderTextureId gradient = Texture(kWidth, kHeight, eRenderFormatA8R8G8B8, texels.data(), kWidth * 4);
    RenderScreenEffect levels;
    levels.mEffectType = 40;
    levels.mGrade.mbLevels = true;
    levels.mGrade.mBlack = 0.25f;
    levels.mGrade.mWhite = 0.75f;
    levels.mGrade.mSaturation[0] = 2.0f;
    RenderScreenEffect tint;
    tint.mEffectType = 41;
    tint.mGrade.mbTint = true;
    tint.mGrade.mTint[1] = 1.0f;
    tint.mGrade.mTintOpacity = 0.25f;
    const RenderTextureId graded = Target();
    Pass(graded, levels, 0, {{eScreenMapFrame, gradient}});
    Pass(0, tint, 0, {{eScreenMapFrame, graded}});
    Read();
    for (int x = 0; x < kWidth; x += 5) {
        SCOPED_TRACE("column " + std::to_string(x));
        float rgb[3] = {static_cast<float>(x * 4) / 255.0f, static_cast<float>(255 - x * 4) / 255.0f, 0x60 / 255.0f};
        for (float& c : rgb)
            c = std::clamp((c - 0.25f) / 0.5f, 0.0f, 1.0f);
        const float grey = 0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2];
        rgb[0] = std::clamp(grey + (rgb[0] - grey) * 2.0f, 0.0f, 1.0f);
        const float tintColor[3] = {0.0f, 1.0f, 0.0f};
        for (int k = 0; k < 3; ++k)
            rgb[k] += (tintColor[k] - rgb[k]) * 0.25f;
        const std::uint32_t pixel = At(x, 20);
        EXPECT_NEAR(Channel(pixel, 16), Byte(rgb[0]), 2);
        EXPECT_NEAR(Channel(pixel, 8), Byte(rgb[1]), 2);
        EXPECT_NEAR(Channel(pixel, 0), Byte(rgb[2]), 2);
    }
}

// The glow map (a white square on black) blurred by the four steps and added to a grey picture:
// inside the square white, outside grey plus the share of the square that four [1 2 1] passes per
// axis carry that far, nothing from five pixels on.
TEST_F(GlAfterEffectPassTest, TheGlowAddsItsMapBlurredByTheFourStepsAroundABrightQuad) {
    const RenderTextureId frame = Uniform(0xFF404040u);
    const RenderTextureId glow = Square(0xFFFFFFFFu);
    const RenderTextureId blurred = Blur(glow, 4);
    RenderScreenEffect composite;
    composite.mEffectType = 31;
    Pass(0, composite, 0, {{eScreenMapFrame, frame}, {eScreenMapGauss4, blurred}});
    Read();
    EXPECT_EQ(At(32, 24), 0xFFFFFFFFu);
    for (int d = 1; d <= 6; ++d) {
        SCOPED_TRACE("pixels outside the edge: " + std::to_string(d));
        const int expected = std::min(0x40 + Byte(EdgeShare(4, d)), 255);
        // Right of the square and below it, half way along the edge.
        EXPECT_NEAR(Channel(At(39 + d, 24), 16), expected, 3);
        EXPECT_NEAR(Channel(At(32, 31 + d), 8), expected, 3);
        EXPECT_EQ(At(24 - d, 24), At(39 + d, 24));
    }
    EXPECT_EQ(At(2, 2), 0xFF404040u);
}

// The frame's alpha is its sharpness s; with b = 1 - s the picture is the frame mixed toward blur
// level 1 by 2 b up to b = 0.5, then level 1 mixed toward level 2 by 2 b - 1; alpha 1.
TEST_F(GlAfterEffectPassTest, TheDepthOfFieldMixesTheFrameAndTheBlurLevelsByOneMinusTheFramesAlpha) {
    const RenderTextureId level1 = Uniform(0xFF00FF00u);
    const RenderTextureId level2 = Uniform(0xFF0000FFu);
    RenderScreenEffect dof;
    dof.mEffectType = 32;
    for (std::uint32_t alpha : {255u, 191u, 128u, 64u, 0u}) {
        SCOPED_TRACE("frame alpha " + std::to_string(alpha));
        const RenderTextureId frame = Uniform(alpha << 24 | 0xFF0000u);
        Pass(0, dof, 0, {{eScreenMapFrame, frame}, {eScreenMapGauss1, level1}, {eScreenMapGauss2, level2}});
        Read();
        const float b = 1.0f - static_cast<float>(alpha) / 255.0f;
        const float red = b <= 0.5f ? 1.0f - 2.0f * b : 0.0f;
        const float green = b <= 0.5f ? 2.0f * b : 2.0f - 2.0f * b;
        const float blue = b <= 0.5f ? 0.0f : 2.0f * b - 1.0f;
        const std::uint32_t pixel = At(kWidth / 2, kHeight / 2);
        EXPECT_NEAR(Channel(pixel, 16), Byte(red), 2);
        EXPECT_NEAR(Channel(pixel, 8), Byte(green), 2);
        EXPECT_NEAR(Channel(pixel, 0), Byte(blue), 2);
        EXPECT_EQ(Channel(pixel, 24), 255);
        EXPECT_EQ(Count(pixel), kWidth * kHeight);
    }
}

// Casters (the square) darken the picture around them by the contour and everywhere else by the
// background intensity; the casters themselves stay.
TEST_F(GlAfterEffectPassTest, TheTwoDimensionalShadowDarkensTheContourAndTheBackground) {
    const RenderTextureId frame = Uniform(0xFF808080u);
    const RenderTextureId casters = Square(0xFF123456u);
    const RenderTextureId blurred = Blur(casters, 3);
    RenderScreenEffect mask;
    mask.mEffectType = 29;
    mask.m2DShadowSize = 2.0f;
    RenderScreenEffect shadow;
    shadow.mEffectType = 30;
    shadow.m2DShadowContour = 0.5f;
    shadow.m2DShadowBackground = 0.25f;
    const RenderTextureId maskTarget = Target();
    Pass(maskTarget, mask, 0, {{eScreenMap2DShadow, casters}, {eScreenMapGauss3, blurred}});
    Pass(0, shadow, 0, {{eScreenMapFrame, frame}, {eScreenMap2DShadowMask, maskTarget}});
    Read();
    const auto expected = [](float contour) {
        const float shade = std::clamp(0.5f * std::clamp(2.0f * contour, 0.0f, 1.0f) + 0.25f, 0.0f, 1.0f);
        return Byte(128.0f / 255.0f * (1.0f - shade));
    };
    EXPECT_EQ(At(32, 24), 0xFF808080u);
    EXPECT_NEAR(Channel(At(2, 2), 0), expected(0.0f), 1);
    for (int d = 1; d <= 4; ++d) {
        SCOPED_TRACE("pixels outside the edge: " + std::to_string(d));
        EXPECT_NEAR(Channel(At(39 + d, 24), 0), expected(EdgeShare(3, d)), 3);
    }
}

// The outline silhouettes (a blue square) get a ring of their colour as wide as the outline
// size, drawn over the picture; inside and beyond it the picture stays.
TEST_F(GlAfterEffectPassTest, AnOutlineSurroundsTheSilhouetteInItsColourByItsSize) {
    const RenderTextureId frame = Uniform(0xFF808080u);
    const RenderTextureId silhouettes = Square(0xFF0000FFu);
    // The outline target is twice the picture's size.
    const RenderTextureId outline =
        mpBackend->CreateTexture(2 * kWidth, 2 * kHeight, 1, eRenderFormatA8R8G8B8, eRenderPoolDefault);
    RenderScreenEffect find;
    find.mEffectType = 47;
    find.mOutlineSize = 2.0f;
    RenderScreenEffect over;
    over.mEffectType = 48;
    Pass(outline, find, 0, {{eScreenMapDepth, silhouettes}});
    Pass(0, over, 0, {{eScreenMapFrame, frame}, {eScreenMapOutline, outline}});
    Read();
    EXPECT_EQ(At(32, 24), 0xFF808080u);
    for (int d = 1; d <= 2; ++d) {
        EXPECT_EQ(At(39 + d, 24), 0xFF0000FFu) << d;
        EXPECT_EQ(At(24 - d, 24), 0xFF0000FFu) << d;
        EXPECT_EQ(At(32, 16 - d), 0xFF0000FFu) << d;
    }
    EXPECT_EQ(At(40, 32), 0xFF0000FFu); // a corner's diagonal neighbour
    EXPECT_EQ(At(42, 24), 0xFF808080u);
    EXPECT_EQ(At(32, 34), 0xFF808080u);
    // Two pixels along each side; at each corner only the diagonal neighbour lies within 2.5.
    EXPECT_EQ(Count(0xFF0000FFu), 4 * 16 * 2 + 4);
}

} // namespace

// A receiver's lit program is made for the number of maps it reads, so it samples no map it
// lacks; the toon-lit ones receive as well, the unlit ones do not, and the shadow-receiving
// effects draw nothing of their own.
TEST(GlProgramFeatures, ALitReceiversProgramIsChosenByTheNumberOfItsShadowMaps) {
    struct Case {
        std::int32_t mEffect;
        int mMaps;
        bool mbReceiver;
        std::uint32_t mMapsLessOne;
    };
    const Case cases[] = {
        {0, 0, false, 0}, {0, 1, true, 0}, {0, 2, true, 1},  {0, 8, true, 7},
        {0, 9, true, 7},  {1, 3, true, 2}, {7, 1, false, 0}, {GlProgram::kShadowReceiveEffect, 2, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("effect " + std::to_string(c.mEffect) + ", maps " + std::to_string(c.mMaps));
        GlProgram::DrawTraits traits;
        traits.mShadowMapCount = c.mMaps;
        traits.mbToonRamp = true;
        bool known = false;
        const std::uint32_t features = GlProgram::ChooseFeatures(c.mEffect, 0, traits, &known);
        EXPECT_TRUE(known);
        EXPECT_EQ((features & GlProgram::kShadowReceiver) != 0, c.mbReceiver);
        EXPECT_EQ((features & GlProgram::kShadowMapsMask) >> GlProgram::kShadowMapsShift, c.mMapsLessOne);
        EXPECT_EQ(GlProgram::DrawsNothing(c.mEffect), c.mEffect == GlProgram::kShadowReceiveEffect);
    }
}

// The maps an after effect reads are the ones its passes choose: the blur steps read their
// source in the first pass and what it wrote in the second, the glow adds the last blur step to
// the frame, and no pass reads the glow or normal map itself (the glow's first blur reads the
// glow map through the frame map's redirect).
TEST(GlAfterEffects, EachScreenMapIsReadByTheTypesWhosePassesChooseIt) {
    const struct {
        RenderScreenMap mMap;
        std::vector<std::int32_t> mTypes;
    } cases[] = {
        {eScreenMapFrame, {30, 31, 32, 34, 40, 41, 48}},
        {eScreenMapGauss1, {32, 35}},
        {eScreenMapGauss2, {32, 36}},
        {eScreenMapGauss3, {29, 37}},
        {eScreenMapGauss4, {31}},
        {eScreenMapGlow, {}},
        {eScreenMap2DShadow, {29}},
        {eScreenMap2DShadowMask, {30}},
        {eScreenMapTemp, {34, 35, 36, 37}},
        {eScreenMapNormal, {}},
        {eScreenMapOutline, {48}},
        {eScreenMapDepth, {47}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("map " + std::to_string(c.mMap));
        EXPECT_EQ(GlAfterEffects::GetTypesReading(c.mMap), c.mTypes);
    }
}

// A device value is read under the programs' own uniform names, an after-effect map by the
// types that read it; one nothing reads gives its reason instead.
TEST(GlDrawReads, EachDeviceValueNamesItsReaderOrTheReasonNothingReadsIt) {
    EXPECT_EQ(GlDrawReads::GetReader(eDrawInputTextureTransform), "uniform `uTextureTransform` (SetMeshUniforms)");
    EXPECT_EQ(GlDrawReads::GetReader(eDrawInputShadowLights),
              "uniform `uShadowLightPlaces`, `uShadowLightColors`, `uShadowLightNear` (BindShadowMaps)");
    EXPECT_EQ(GlDrawReads::GetReader(eDrawInputScreenGauss4), "GlAfterEffects::Draw, after effect 31");
    EXPECT_EQ(GlDrawReads::GetReasonNotRead(eDrawInputTextureTransform), nullptr);
    for (RenderDrawInput unread : {eDrawInputIndexCount, eDrawInputStageLightMapPair, eDrawInputScreenNormal}) {
        SCOPED_TRACE(GetRenderDrawInputName(unread));
        EXPECT_EQ(GlDrawReads::GetReader(unread), "");
        EXPECT_NE(GlDrawReads::GetReasonNotRead(unread), nullptr);
    }
    EXPECT_EQ(GlDrawReads::GetReader(eDrawInputCount), "");
    EXPECT_EQ(GlDrawReads::GetReasonNotRead(eDrawInputCount), nullptr);
}
