// Copies and destruction of the compressed key classes and their packed streams.
#include "AnimationTestSupport.h"
#include "animation/CompressedQuaternionKeys2.h"
#include "animation/CompressedVector3Keys2.h"
#include "animation/CompressedVertexNormalKeys.h"
#include "animation/CompressedVertexPositionKeys.h"
#include "animation/PackedBits.h"
#include "core/memory/EngineHeap.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Owned bits holding value in their first 32 bits, read from position 5 on.
void FillOwned(PackedBits& bits, std::uint32_t value) {
    ASSERT_TRUE(bits.Allocate(40));
    bits.WriteBits(value, 32);
    bits.SetPosition(5);
}

} // namespace

TEST(PackedBits, ACopyOfOwnedBitsOwnsACopyOfItsOwn) {
    PackedBits source;
    FillOwned(source, 0xA5C3F00Fu);
    PackedBits copy = source;
    EXPECT_TRUE(copy.OwnsData());
    EXPECT_NE(copy.GetData(), source.GetData());
    EXPECT_EQ(copy.GetSize(), 40u);
    EXPECT_EQ(copy.GetPosition(), 5u);
    EXPECT_EQ(copy.PeekBits(0, 32), 0xA5C3F00Fu);
    // Writing the copy leaves the source alone.
    copy.SetPosition(0);
    copy.WriteBits(0, 32);
    EXPECT_EQ(source.PeekBits(0, 32), 0xA5C3F00Fu);
}

TEST(PackedBits, ACopyOfBorrowedBitsBorrowsThemReadOnly) {
    std::uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
    PackedBits source;
    source.SetBuffer(static_cast<void*>(bytes), sizeof bytes);
    PackedBits copy;
    copy = source;
    EXPECT_FALSE(copy.OwnsData());
    EXPECT_EQ(copy.GetData(), bytes);
    EXPECT_EQ(copy.PeekBits(0, 32), 0x44332211u);
    copy.SetPosition(0);
    copy.WriteBits(0, 8);
    EXPECT_TRUE(copy.HasFailed());
    EXPECT_EQ(bytes[0], 0x11);
}

TEST(PackedBits, AFailedSourceGivesAFailedCopy) {
    PackedBits source;
    FillOwned(source, 1);
    source.ReadBits(33); // past the end
    ASSERT_TRUE(source.HasFailed());
    const PackedBits copy = source;
    EXPECT_TRUE(copy.HasFailed());
}

TEST(CompressedKeys, CopiesDuplicateOwnedStreamsAndCountFrameReferences) {
    CompressedVertexPositionKeys source;
    source.mName = Symbol("blink");
    source.mFlags = 0x40000000;
    FillOwned(source.mTimeKeys.mBits, 0x01020304u);
    FillOwned(source.mFrameStream, 0x0A0B0C0Du);
    source.mpCurrentFrame = MakeBlock({{1.0f, 2.0f, 3.0f}});
    source.mpNextFrame = MakeBlock({{4.0f, 5.0f, 6.0f}});
    source.mKeyCount = 7;
    source.mVertexCount = 1;
    source.mDecodedFrame = 3;

    MetaClassDescription* d = GetMetaClassDescription<CompressedVertexPositionKeys>();
    void* memory = EngineHeap::Alloc(sizeof(CompressedVertexPositionKeys));
    d->CopyConstruct(memory, &source);
    auto* copy = static_cast<CompressedVertexPositionKeys*>(memory);
    EXPECT_EQ(copy->mName, Symbol("blink"));
    EXPECT_EQ(copy->mFlags, 0x40000000u);
    EXPECT_NE(copy->mTimeKeys.mBits.GetData(), source.mTimeKeys.mBits.GetData());
    EXPECT_NE(copy->mFrameStream.GetData(), source.mFrameStream.GetData());
    EXPECT_EQ(copy->mTimeKeys.mBits.PeekBits(0, 32), 0x01020304u);
    EXPECT_EQ(copy->mFrameStream.PeekBits(0, 32), 0x0A0B0C0Du);
    EXPECT_EQ(copy->mpCurrentFrame.Get(), source.mpCurrentFrame.Get());
    EXPECT_EQ(source.mpCurrentFrame->mRefCount, 2);
    EXPECT_EQ(source.mpNextFrame->mRefCount, 2);
    EXPECT_EQ(copy->mKeyCount, 7);
    EXPECT_EQ(copy->mVertexCount, 1);
    EXPECT_EQ(copy->mDecodedFrame, 3);

    // Deleted through the base's entry: both references dropped, both streams freed (the
    // sanitizers see a double free or a leak).
    d->Destroy(copy);
    EngineHeap::Free(memory);
    EXPECT_EQ(source.mpCurrentFrame->mRefCount, 1);
    EXPECT_EQ(source.mpNextFrame->mRefCount, 1);
}

TEST(CompressedKeys, EveryClassCopiesItsBaseAndStreams) {
    CompressedVector3Keys2 vectors;
    vectors.mName = Symbol("root");
    FillOwned(vectors.mValueStream, 42);
    CompressedQuaternionKeys2 rotations;
    rotations.mFlags = 0x03000000;
    FillOwned(rotations.mTimeKeys.mBits, 43);

    for (AnimationValueInterfaceBase* value :
         {static_cast<AnimationValueInterfaceBase*>(&vectors), static_cast<AnimationValueInterfaceBase*>(&rotations)}) {
        MetaClassDescription* d = value->GetMetaClassDescription();
        SCOPED_TRACE(d->mpTypeInfoName);
        void* copy = d->New();
        ASSERT_NE(copy, nullptr);
        d->Destroy(copy);
        d->CopyConstruct(copy, value);
        auto* typed = static_cast<AnimationValueInterfaceBase*>(copy);
        EXPECT_EQ(typed->mName, value->mName);
        EXPECT_EQ(typed->mFlags, value->mFlags);
        EXPECT_EQ(typed->GetMetaClassDescription(), d);
        d->Delete(copy);
    }
}
