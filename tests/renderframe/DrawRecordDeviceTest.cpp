#include "RenderFrameTestSupport.h"
#include "renderframe/Z4Buffers.h"
#include "renderframe/Z4DrawRecord.h"
#include "renderframe/Z4EffectInterfaces.h"
#include "renderframe/Z4EffectParameterBlocks.h"
#include "renderframe/Z4RenderTarget.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using DrawRecordDeviceTest = RenderFrameTest;

// A triangle's positions and indices in a record of one indexed run.
struct Triangle {
    Triangle() {
        const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        mPositions.Create(3, 12, eVertexStreamPosition, 0);
        std::memcpy(mPositions.GetData(), corners, sizeof(corners));
        mIndices.Create(3, Z4IndexBuffer::kFormat16);
        const std::uint16_t order[3] = {0, 1, 2};
        std::memcpy(mIndices.mData.data(), order, sizeof(order));
        mRange = {kRenderPrimitiveTriangleList, 0, 1};
        mRecord.mpStreams[0] = &mPositions;
        mRecord.mpIndexBuffer = &mIndices;
        mRecord.mpRanges = &mRange;
        mRecord.mRangeCount = 1;
    }
    Z4VertexBuffer mPositions;
    Z4IndexBuffer mIndices;
    Z4DrawRecord::DrawRange mRange;
    Z4DrawRecord mRecord;
};

TEST_F(DrawRecordDeviceTest, BuffersReachTheDeviceOnceAndAgainOnlyWhenTheirBytesChange) {
    Triangle triangle;
    Z4DrawRecord::Draw(&triangle.mRecord);
    Z4DrawRecord::Draw(&triangle.mRecord);
    EXPECT_EQ(mBackend.GetCounters().mBuffersCreated, 2);
    EXPECT_EQ(mBackend.GetCounters().mBufferUpdates, 0);
    EXPECT_EQ(mBackend.GetCounters().mDraws, 2);

    // Bytes written straight into the buffer are seen at the next draw.
    triangle.mPositions.mData[0] = 0x3F;
    Z4DrawRecord::Draw(&triangle.mRecord);
    EXPECT_EQ(mBackend.GetCounters().mBufferUpdates, 1);
    const std::vector<std::uint8_t>* stored = nullptr;
    for (RenderBufferId id = 1; id <= 2; ++id) {
        const auto* bytes = mBackend.FindBuffer(id);
        if (bytes != nullptr && bytes->size() == 36)
            stored = bytes;
    }
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ((*stored)[0], 0x3F);

    // A copy makes a buffer of its own; the buffers go with their owners.
    {
        Z4VertexBuffer copy = triangle.mPositions;
        triangle.mRecord.mpStreams[0] = &copy;
        Z4DrawRecord::Draw(&triangle.mRecord);
        EXPECT_EQ(mBackend.GetCounters().mBuffersCreated, 3);
        EXPECT_EQ(mBackend.GetLiveBufferCount(), 3);
    }
    EXPECT_EQ(mBackend.GetLiveBufferCount(), 2);
}

TEST_F(DrawRecordDeviceTest, ADeviceMadeAnewGetsTheBuffersAgain) {
    Triangle triangle;
    Z4DrawRecord::Draw(&triangle.mRecord);
    RenderDevice::Shutdown();
    EXPECT_EQ(mBackend.GetLiveBufferCount(), 0);
    CreateDevice();
    Z4DrawRecord::Draw(&triangle.mRecord);
    EXPECT_EQ(mBackend.GetLiveBufferCount(), 2);
    EXPECT_EQ(mBackend.GetCounters().mBuffersCreated, 4);
}

} // namespace

namespace {

// Keeps a copy of the last mesh draw the device handed on.
class MeshDrawCapture final : public HeadlessRenderBackend {
public:
    void SetMeshDraw(const RenderMeshDraw* draw) override {
        if (draw != nullptr)
            mLast = *draw;
    }
    RenderMeshDraw mLast;
};

TEST_F(DrawRecordDeviceTest, MeshesShowTheirTextureUnderTheLightsAndFullyLitWithoutAny) {
    struct Case {
        const char* mName;
        bool mLightsBlock;
        float mAmbient; // of the lights block
        float mExpectedAmbient;
        float mExpectedRed; // of the material colour
    };
    const Case cases[] = {
        {"no lights block: the material as it is", false, 0.0f, 1.0f, 0.5f},
        {"no light in the scene, no ambient: fully lit", true, 0.0f, 1.0f, 1.0f},
        {"ambient only: kept", true, 0.25f, 0.25f, 1.0f},
    };
    for (const Case& c : cases) {
        Triangle triangle;
        Z4EffectMaterialInterface material;
        material.mDiffuseColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
        Z4EffectLightsInterface lights;
        lights.mAmbient = Color(c.mAmbient, c.mAmbient, c.mAmbient, 1.0f);
        triangle.mRecord.mpInterfaces[Z4DrawRecord::eSlotMaterial] = &material;
        if (c.mLightsBlock)
            triangle.mRecord.mpInterfaces[Z4DrawRecord::eSlotLights] = &lights;
        MeshDrawCapture capture;
        RenderBackend::Set(&capture);
        Z4DrawRecord::Draw(&triangle.mRecord);
        RenderBackend::Set(&mBackend);
        EXPECT_FLOAT_EQ(capture.mLast.mAmbient[0], c.mExpectedAmbient) << c.mName;
        EXPECT_FLOAT_EQ(capture.mLast.mMaterialColor[0], c.mExpectedRed) << c.mName;
    }
}

// The textures block's coordinate transform reaches the device as it is; the shadow block's maps
// (a missing one left out) each with its light, and the lights with their kind, place, colour
// and range.
TEST_F(DrawRecordDeviceTest, TheTextureTransformAndEachShadowMapsLightReachTheDevice) {
    Triangle triangle;
    Z4EffectTexturesInterface textures;
    textures.SetTransform(Vector2(0.5f, 0.0f), Vector2(2.0f, 1.0f), 0.0f);
    Z4RenderTarget first;
    Z4RenderTarget third;
    first.mTexture = 11;
    third.mTexture = 13;
    Z4EffectShadowInterface shadows;
    shadows.mpShadowMaps[0] = &first;
    shadows.mpShadowMaps[2] = &third;
    shadows.mShadowMapCount = 3;
    shadows.mLightOfMap[0] = 0;
    shadows.mLightOfMap[1] = 0;
    shadows.mLightOfMap[2] = 1;
    shadows.mShadowLights[0].mDirection = Vector3(0.0f, -1.0f, 0.0f);
    shadows.mShadowLights[0].mColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
    shadows.mShadowLights[1].mbPoint = true;
    shadows.mShadowLights[1].mPosition = Vector3(1.0f, 2.0f, 3.0f);
    shadows.mShadowLights[1].mColor = Color(1.0f, 0.8f, 0.6f, 1.0f);
    shadows.mShadowLights[1].mMinDistance = 1.5f;
    shadows.mShadowLights[1].mMaxDistance = 4.5f;
    shadows.mShadowLightCount = 2;
    triangle.mRecord.mpInterfaces[Z4DrawRecord::eSlotTextures] = &textures;
    triangle.mRecord.mpInterfaces[Z4DrawRecord::eSlotShadows] = &shadows;
    MeshDrawCapture capture;
    RenderBackend::Set(&capture);
    Z4DrawRecord::Draw(&triangle.mRecord);
    RenderBackend::Set(&mBackend);
    const RenderMeshDraw& draw = capture.mLast;

    // u' = 2 (u - 0.5) + 0.5 + 0.5: (0, 0) to (0, 0), (1, 0) to (2, 0).
    EXPECT_EQ(std::memcmp(draw.mTextureTransform, &textures.mTransform.m[0][0], sizeof(draw.mTextureTransform)), 0);
    EXPECT_FLOAT_EQ(draw.mTextureTransform[0], 2.0f);
    EXPECT_FLOAT_EQ(draw.mTextureTransform[12], 0.0f);
    ASSERT_EQ(draw.mShadowMapCount, 2);
    EXPECT_EQ(draw.mShadowMaps[0], 11u);
    EXPECT_EQ(draw.mShadowMaps[1], 13u);
    EXPECT_EQ(draw.mShadowLightOfMap[0], 0);
    EXPECT_EQ(draw.mShadowLightOfMap[1], 1);
    ASSERT_EQ(draw.mShadowLightCount, 2);
    EXPECT_FALSE(draw.mShadowLights[0].mbPoint);
    EXPECT_FLOAT_EQ(draw.mShadowLights[0].mDirection[1], -1.0f);
    EXPECT_FLOAT_EQ(draw.mShadowLights[0].mColor[2], 0.5f);
    EXPECT_TRUE(draw.mShadowLights[1].mbPoint);
    EXPECT_FLOAT_EQ(draw.mShadowLights[1].mPosition[2], 3.0f);
    EXPECT_FLOAT_EQ(draw.mShadowLights[1].mColor[1], 0.8f);
    EXPECT_FLOAT_EQ(draw.mShadowLights[1].mNear, 1.5f);
    EXPECT_FLOAT_EQ(draw.mShadowLights[1].mRange, 4.5f);
}

} // namespace
