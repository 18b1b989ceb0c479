#include "RenderFrameTestSupport.h"
#include "renderframe/Z4Buffers.h"
#include "renderframe/Z4DrawRecord.h"
#include "renderframe/Z4EffectInterfaces.h"
#include "renderframe/Z4EffectParameterBlocks.h"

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

} // namespace
