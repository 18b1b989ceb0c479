// Shared vertex-sample blocks: counting, copy on write, resizing, blending and their stored form.
#include "animation/Z4VertexSampleDataBase.h"
#include "AnimationTestSupport.h"
#include "core/GameEngineCore.h"
#include "core/memory/MemoryPool.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using testing::HasSubstr;

namespace {

// Counts what passes through it, on the engine heap.
class CountingAllocator final : public IZ4Allocator {
public:
    void* Allocate(std::size_t bytes) override {
        ++mAllocations;
        return Z4VertexSampleDataBase::GetHeapAllocator()->Allocate(bytes);
    }
    void Free(void* block) override {
        ++mFrees;
        Z4VertexSampleDataBase::GetHeapAllocator()->Free(block);
    }
    int mAllocations = 0;
    int mFrees = 0;
};

StreamClass BlockClass() {
    return CurrentClass(GetMetaClassDescription<Z4VertexSampleDataBase>());
}

} // namespace

TEST(Z4VertexSampleDataBase, TheLastReferenceReturnsDataAndBlock) {
    MemoryPool& pool = Z4VertexSampleDataBase::GetPool();
    const std::int64_t usedBefore = pool.GetUsedBytes();
    CountingAllocator allocator;
    {
        Ptr<Z4VertexSampleDataBase> first(Z4VertexSampleDataBase::Create(&allocator));
        ASSERT_TRUE(first->Resize(4));
        EXPECT_EQ(pool.GetUsedBytes(), usedBefore + pool.GetElementSize());
        Ptr<Z4VertexSampleDataBase> second = first;
        EXPECT_EQ(first->mRefCount, 2);
        first.Reset();
        EXPECT_EQ(second->mRefCount, 1);
        EXPECT_EQ(allocator.mFrees, 0);
    }
    EXPECT_EQ(allocator.mAllocations, 1);
    EXPECT_EQ(allocator.mFrees, 1);
    EXPECT_EQ(pool.GetUsedBytes(), usedBefore);
}

TEST(Z4VertexSampleDataBase, MakeUniqueCreatesKeepsOrCopies) {
    // Null: a new empty heap block held once.
    Ptr<Z4VertexSampleDataBase> empty;
    Z4VertexSampleDataBase* created = Z4VertexSampleDataBase::MakeUnique(empty);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(empty.Get(), created);
    EXPECT_EQ(created->mRefCount, 1);
    EXPECT_EQ(created->mNumVerts, 0);
    EXPECT_EQ(created->mVertSize, 12);
    EXPECT_EQ(created->mpData, nullptr);
    EXPECT_EQ(created->mpAllocator, Z4VertexSampleDataBase::GetHeapAllocator());

    // Held alone: unchanged.
    Ptr<Z4VertexSampleDataBase> alone = MakeBlock({{1.0f, 2.0f, 3.0f}});
    Z4VertexSampleDataBase* block = alone.Get();
    EXPECT_EQ(Z4VertexSampleDataBase::MakeUnique(alone), block);

    // Shared: the reference moves to a copy; the other holder keeps the old block.
    Ptr<Z4VertexSampleDataBase> other = alone;
    Z4VertexSampleDataBase* copy = Z4VertexSampleDataBase::MakeUnique(alone);
    ASSERT_NE(copy, block);
    EXPECT_EQ(alone.Get(), copy);
    EXPECT_EQ(other.Get(), block);
    EXPECT_EQ(copy->mRefCount, 1);
    EXPECT_EQ(block->mRefCount, 1);
    EXPECT_NE(copy->mpData, block->mpData);
    ExpectVectorsNear(Vectors(copy), {{1.0f, 2.0f, 3.0f}}, 0.0f);
}

TEST(Z4VertexSampleDataBase, ResizeKeepsTheCommonElementsAndZeroesTheRest) {
    Ptr<Z4VertexSampleDataBase> block = MakeBlock({{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}});
    ASSERT_TRUE(block->Resize(3));
    ExpectVectorsNear(Vectors(block.Get()), {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, {0.0f, 0.0f, 0.0f}}, 0.0f);
    ASSERT_TRUE(block->Resize(1));
    ExpectVectorsNear(Vectors(block.Get()), {{1.0f, 2.0f, 3.0f}}, 0.0f);
    EXPECT_FALSE(block->Resize(-1));
    EXPECT_EQ(block->mNumVerts, 1);
    ASSERT_TRUE(block->Resize(0));
    EXPECT_EQ(block->mpData, nullptr);
}

TEST(Z4VertexSampleDataBase, LerpBlendsTowardTheSourceAndGrowsToIt) {
    Ptr<Z4VertexSampleDataBase> target = MakeBlock({{2.0f, 4.0f, 6.0f}});
    Ptr<Z4VertexSampleDataBase> source = MakeBlock({{4.0f, 0.0f, 6.0f}, {8.0f, -8.0f, 2.0f}});
    target->Lerp(*source, 0.25f);
    ExpectVectorsNear(Vectors(target.Get()), {{2.5f, 3.0f, 6.0f}, {2.0f, -2.0f, 0.5f}});

    Ptr<Z4VertexSampleDataBase> offset = MakeBlock({{1.0f, 1.0f, 1.0f}});
    offset->Lerp(*source, 1.0f, 1);
    ExpectVectorsNear(Vectors(offset.Get()), {{1.0f, 1.0f, 1.0f}, {4.0f, 0.0f, 6.0f}, {8.0f, -8.0f, 2.0f}});

    // An empty source changes nothing, not even the length.
    Ptr<Z4VertexSampleDataBase> nothing = MakeBlock({});
    target->Lerp(*nothing, 0.5f);
    EXPECT_EQ(target->mNumVerts, 2);
}

// Each source operation works element-wise from the start index and first enlarges the target
// to start + the source's count, so a start index never writes past the target's end.
TEST(Z4VertexSampleDataBase, AddSubtractAndWeightedAddWorkFromTheStartAndGrowTheTarget) {
    struct Case {
        const char* name;
        std::vector<Vector3> target;
        void (*apply)(Z4VertexSampleDataBase& target, const Z4VertexSampleDataBase& source);
        std::vector<Vector3> expected;
    };
    const Case cases[] = {
        {"add",
         {{1.0f, 2.0f, 3.0f}, {1.0f, 1.0f, 1.0f}},
         [](Z4VertexSampleDataBase& t, const Z4VertexSampleDataBase& s) { t.Add(s); },
         {{5.0f, 2.0f, 9.0f}, {9.0f, -7.0f, 3.0f}}},
        {"add from 1 grows to 3",
         {{1.0f, 2.0f, 3.0f}, {1.0f, 1.0f, 1.0f}},
         [](Z4VertexSampleDataBase& t, const Z4VertexSampleDataBase& s) { t.Add(s, 1); },
         {{1.0f, 2.0f, 3.0f}, {5.0f, 1.0f, 7.0f}, {8.0f, -8.0f, 2.0f}}},
        {"add to an empty block",
         {},
         [](Z4VertexSampleDataBase& t, const Z4VertexSampleDataBase& s) { t.Add(s, 2); },
         {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 6.0f}, {8.0f, -8.0f, 2.0f}}},
        {"subtract",
         {{1.0f, 2.0f, 3.0f}, {1.0f, 1.0f, 1.0f}},
         [](Z4VertexSampleDataBase& t, const Z4VertexSampleDataBase& s) { t.Subtract(s); },
         {{-3.0f, 2.0f, -3.0f}, {-7.0f, 9.0f, -1.0f}}},
        {"subtract grows a shorter target",
         {{1.0f, 2.0f, 3.0f}},
         [](Z4VertexSampleDataBase& t, const Z4VertexSampleDataBase& s) { t.Subtract(s); },
         {{-3.0f, 2.0f, -3.0f}, {-8.0f, 8.0f, -2.0f}}},
        {"weighted add",
         {{1.0f, 2.0f, 3.0f}, {1.0f, 1.0f, 1.0f}},
         [](Z4VertexSampleDataBase& t, const Z4VertexSampleDataBase& s) { t.WeightedAdd(s, 0.25f); },
         {{2.0f, 2.0f, 4.5f}, {3.0f, -1.0f, 1.5f}}},
        {"weighted add from 1",
         {{1.0f, 2.0f, 3.0f}},
         [](Z4VertexSampleDataBase& t, const Z4VertexSampleDataBase& s) { t.WeightedAdd(s, -0.5f, 1); },
         {{1.0f, 2.0f, 3.0f}, {-2.0f, 0.0f, -3.0f}, {-4.0f, 4.0f, -1.0f}}},
        {"negative start changes nothing",
         {{1.0f, 2.0f, 3.0f}},
         [](Z4VertexSampleDataBase& t, const Z4VertexSampleDataBase& s) { t.Add(s, -1); },
         {{1.0f, 2.0f, 3.0f}}},
    };
    const Ptr<Z4VertexSampleDataBase> source = MakeBlock({{4.0f, 0.0f, 6.0f}, {8.0f, -8.0f, 2.0f}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ptr<Z4VertexSampleDataBase> target = MakeBlockOf(c.target);
        c.apply(*target, *source);
        ExpectVectorsNear(Vectors(target.Get()), c.expected, 0.0f);
    }
}

TEST(Z4VertexSampleDataBase, CopySamplesWritesOnlyTheTargetsOwnBlock) {
    const Ptr<Z4VertexSampleDataBase> source = MakeBlock({{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}});
    Ptr<Z4VertexSampleDataBase> shared = MakeBlock({{9.0f, 9.0f, 9.0f}});
    Ptr<Z4VertexSampleDataBase> target = shared;
    ASSERT_TRUE(Z4VertexSampleDataBase::CopySamples(target, *source));
    EXPECT_NE(target.Get(), shared.Get());
    EXPECT_NE(target.Get(), source.Get());
    EXPECT_TRUE(*target == *source);
    ExpectVectorsNear(Vectors(shared.Get()), {{9.0f, 9.0f, 9.0f}}, 0.0f);

    // A target of another element size takes the source's, and a null target gets a block.
    Ptr<Z4VertexSampleDataBase> wide = MakeBlock({});
    wide->mVertSize = 16;
    ASSERT_TRUE(wide->Resize(3));
    ASSERT_TRUE(Z4VertexSampleDataBase::CopySamples(wide, *source));
    EXPECT_TRUE(*wide == *source);
    Ptr<Z4VertexSampleDataBase> none;
    ASSERT_TRUE(Z4VertexSampleDataBase::CopySamples(none, *source));
    EXPECT_TRUE(*none == *source);
    // Copying a block onto itself leaves it as it is.
    ASSERT_TRUE(Z4VertexSampleDataBase::CopySamples(none, *none));
    EXPECT_TRUE(*none == *source);
}

TEST(Z4VertexSampleDataBase, BlocksAreEqualByCountSizeAndBytes) {
    const Ptr<Z4VertexSampleDataBase> a = MakeBlock({{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}});
    EXPECT_TRUE(*a == *MakeBlock({{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}}));
    EXPECT_FALSE(*a == *MakeBlock({{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 7.0f}}));
    EXPECT_FALSE(*a == *MakeBlock({{1.0f, 2.0f, 3.0f}}));
    EXPECT_TRUE(*MakeBlock({}) == *MakeBlock({}));
    Ptr<Z4VertexSampleDataBase> wide = MakeBlock({});
    wide->mVertSize = 16;
    EXPECT_FALSE(*wide == *MakeBlock({}));
}

TEST(Z4VertexSampleDataBase, TheBlendsUniqueFormCopiesIntoFrameMemoryOnlyWhenShared) {
    Ptr<Z4VertexSampleDataBase> alone = MakeBlock({{1.0f, 2.0f, 3.0f}});
    Z4VertexSampleDataBase* block = alone.Get();
    EXPECT_EQ(Z4VertexSampleDataBase::MakeUniqueTemp(alone), block);
    EXPECT_EQ(block->mpAllocator, Z4VertexSampleDataBase::GetHeapAllocator());

    // Off the main thread's scratch memory the frame allocator gives nothing: the shared block
    // stays shared rather than being written.
    Ptr<Z4VertexSampleDataBase> other = alone;
    Ptr<Z4VertexSampleDataBase> empty;
    if (!IsMainThread()) {
        EXPECT_EQ(Z4VertexSampleDataBase::MakeUniqueTemp(alone), nullptr);
        EXPECT_EQ(alone.Get(), block);
        EXPECT_EQ(block->mRefCount, 2);
        // An empty reference needs no data: it gets a new block of the frame allocator.
        Z4VertexSampleDataBase* made = Z4VertexSampleDataBase::MakeUniqueTemp(empty);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made, empty.Get());
        EXPECT_EQ(made->mpAllocator, Z4VertexSampleDataBase::GetTempAllocator());
        return;
    }
    const std::uint32_t mark = GameEngineCore::GetScratchMark();
    Z4VertexSampleDataBase* copy = Z4VertexSampleDataBase::MakeUniqueTemp(alone);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, block);
    EXPECT_EQ(copy->mpAllocator, Z4VertexSampleDataBase::GetTempAllocator());
    EXPECT_TRUE(*copy == *block);
    alone.Reset();
    GameEngineCore::SetScratchMark(mark);
}

TEST(Z4VertexSampleDataBase, LerpBlendsAcrossElementSizesEachBlockKeepingItsOwn) {
    // An empty block read with an absurd element size takes the source's size instead of
    // growing to the source's count of its own elements.
    Ptr<Z4VertexSampleDataBase> empty = MakeBlock({});
    empty->mVertSize = 0x7FFFFFFF;
    Ptr<Z4VertexSampleDataBase> source = MakeBlock({{2.0f, 4.0f, 6.0f}, {1.0f, 1.0f, 1.0f}});
    empty->Lerp(*source, 0.5f);
    EXPECT_EQ(empty->mVertSize, 12);
    ExpectVectorsNear(Vectors(empty.Get()), {{1.0f, 2.0f, 3.0f}, {0.5f, 0.5f, 0.5f}});

    // A wider target grows in its own elements; the bytes past each vector stay.
    Ptr<Z4VertexSampleDataBase> wide = MakeBlock({});
    wide->mVertSize = 16;
    ASSERT_TRUE(wide->Resize(1));
    std::memset(wide->mpData + 12, 0x7F, 4);
    wide->Lerp(*source, 0.5f);
    EXPECT_EQ(wide->mNumVerts, 2);
    EXPECT_EQ(wide->mVertSize, 16);
    ExpectVectorsNear(Vectors(wide.Get()), {{1.0f, 2.0f, 3.0f}, {0.5f, 0.5f, 0.5f}});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(wide->mpData + 12), 4), std::string(4, '\x7F'));

    // A wider source blends into a vector block.
    Ptr<Z4VertexSampleDataBase> target = MakeBlock({{0.0f, 0.0f, 0.0f}});
    target->WeightedAdd(*wide, 2.0f);
    EXPECT_EQ(target->mVertSize, 12);
    ExpectVectorsNear(Vectors(target.Get()), {{2.0f, 4.0f, 6.0f}, {1.0f, 1.0f, 1.0f}});

    // Elements too small for a vector take part in nothing, as target or as source.
    Ptr<Z4VertexSampleDataBase> narrow = MakeBlock({});
    narrow->mVertSize = 6;
    ASSERT_TRUE(narrow->Resize(2));
    narrow->Lerp(*source, 0.5f);
    target->Add(*narrow);
    EXPECT_EQ(narrow->mNumVerts, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(narrow->mpData), 12), std::string(12, '\0'));
    ExpectVectorsNear(Vectors(target.Get()), {{2.0f, 4.0f, 6.0f}, {1.0f, 1.0f, 1.0f}});
}

TEST(Z4VertexSampleDataBase, NormalizeLeavesNearZeroSamples) {
    Ptr<Z4VertexSampleDataBase> block = MakeBlock({{3.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1e-21f, 0.0f}});
    block->NormalizeSamples();
    ExpectVectorsNear(Vectors(block.Get()), {{0.6f, 0.0f, 0.8f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1e-21f, 0.0f}}, 1e-7f);
}

TEST(Z4VertexSampleDataBase, WritesItsCountsThenItsBytes) {
    ObjectStreams streams;
    Ptr<Z4VertexSampleDataBase> block = MakeBlock({{1.0f, 2.0f, 3.0f}, {-1.0f, 0.5f, 8.0f}});
    const ObjectStreams::Written written = streams.Write(*block);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(2) + LE32(12) + F32s({1.0f, 2.0f, 3.0f, -1.0f, 0.5f, 8.0f}));
    ASSERT_EQ(written.mFile.mClasses.size(), 1u);
    EXPECT_EQ(written.mFile.mClasses[0], BlockClass());
}

TEST(Z4VertexSampleDataBase, ReadsIntoNewDataFromItsAllocator) {
    ObjectStreams streams;
    CountingAllocator allocator;
    Ptr<Z4VertexSampleDataBase> block(Z4VertexSampleDataBase::Create(&allocator));
    block->Resize(1);
    const ObjectStreams::Read reading =
        streams.ReadInto(*block, LE32(1) + LE32(12) + F32s({5.0f, 6.0f, 7.0f}), {BlockClass()});
    EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(reading.mErrorFlags, 0u);
    EXPECT_EQ(block->mNumVerts, 1);
    EXPECT_EQ(block->mVertSize, 12);
    ExpectVectorsNear(Vectors(block.Get()), {{5.0f, 6.0f, 7.0f}}, 0.0f);
    EXPECT_EQ(allocator.mAllocations, 2);
    EXPECT_EQ(allocator.mFrees, 1);
    block.Reset();
    EXPECT_EQ(allocator.mFrees, 2);
}

TEST(Z4VertexSampleDataBase, SizesTheDataCannotHoldFailAndKeepTheBlock) {
    struct Case {
        const char* name;
        std::string body;
        const char* message;
    };
    const std::string data = F32s({1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f});
    const Case cases[] = {
        {"negative count", LE32(0xFFFFFFFF) + LE32(12) + data, "of -1 samples of 12 bytes has a negative size"},
        {"negative size", LE32(2) + LE32(0xFFFFFFF4) + data, "of 2 samples of -12 bytes has a negative size"},
        {"one sample too many", LE32(3) + LE32(12) + data, "of 3 samples of 12 bytes is longer than the data left"},
        {"product beyond 32 bits", LE32(0x7FFFFFFF) + LE32(12) + data, "is longer than the data left"},
        {"wide elements beyond the data", LE32(2) + LE32(16) + data, "of 2 samples of 16 bytes is longer than"},
        {"size beyond 32 bits", LE32(2) + LE32(0x7FFFFFFF) + data, "is longer than the data left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleRecorder console;
        ObjectStreams streams;
        Ptr<Z4VertexSampleDataBase> block = MakeBlock({{9.0f, 9.0f, 9.0f}});
        const ObjectStreams::Read reading = streams.ReadInto(*block, c.body, {BlockClass()});
        EXPECT_EQ(reading.mResult, eMetaOp_Fail);
        EXPECT_NE(reading.mErrorFlags & kMetaStreamErrorFailed, 0u);
        EXPECT_EQ(block->mVertSize, 12);
        ExpectVectorsNear(Vectors(block.Get()), {{9.0f, 9.0f, 9.0f}}, 0.0f);
        ASSERT_EQ(console.Lines().size(), 1u);
        EXPECT_THAT(console.Lines()[0].text, HasSubstr(c.message));
        EXPECT_EQ(console.Lines()[0].channel, "FileSystem");
    }
}

// The stored element size is the block's: elements wider than a vector (a padded one), narrower
// ones and none at all are read whole and written back byte for byte.
TEST(Z4VertexSampleDataBase, EveryElementSizeIsReadAndWrittenBackUnchanged) {
    struct Case {
        const char* name;
        std::int32_t count;
        std::int32_t size;
        std::string data;
        std::vector<Vector3> vectors;
    };
    const Case cases[] = {
        {"padded vectors", 2, 16, F32s({1.0f, 2.0f, 3.0f, 9.0f, 4.0f, 5.0f, 6.0f, 9.0f}), {{1, 2, 3}, {4, 5, 6}}},
        {"vectors", 1, 12, F32s({7.0f, 8.0f, 9.0f}), {{7, 8, 9}}},
        {"narrow elements", 2, 6, std::string("abcdefghijkl"), {}},
        {"empty without a size", 0, 0, std::string(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleRecorder console;
        ObjectStreams streams;
        Ptr<Z4VertexSampleDataBase> block = MakeBlock({{9.0f, 9.0f, 9.0f}});
        const std::string body =
            LE32(static_cast<std::uint32_t>(c.count)) + LE32(static_cast<std::uint32_t>(c.size)) + c.data;
        const ObjectStreams::Read reading = streams.ReadInto(*block, body, {BlockClass()});
        EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
        EXPECT_EQ(reading.mConsumed, body.size());
        EXPECT_TRUE(console.Lines().empty());
        EXPECT_EQ(block->mNumVerts, c.count);
        EXPECT_EQ(block->mVertSize, c.size);
        if (block->HoldsVectors())
            ExpectVectorsNear(Vectors(block.Get()), c.vectors, 0.0f);
        EXPECT_EQ(streams.Write(*block).mFile.mBody, body);
    }
}

TEST(Z4VertexSampleDataBase, TheLimitOfTheDataIsReadAndOneByteLessIsNot) {
    ObjectStreams streams;
    Ptr<Z4VertexSampleDataBase> block = MakeBlock({});
    const std::string body = LE32(2) + LE32(12) + std::string(24, '\x01');
    ObjectStreams::Read reading = streams.ReadInto(*block, body, {BlockClass()});
    EXPECT_EQ(reading.mResult, eMetaOp_Succeed);
    EXPECT_EQ(block->mNumVerts, 2);
    EXPECT_EQ(block->mVertSize, 12);
    EXPECT_EQ(reading.mConsumed, 32u);

    ConsoleRecorder console;
    Ptr<Z4VertexSampleDataBase> other = MakeBlock({});
    reading = streams.ReadInto(*other, body.substr(0, body.size() - 1), {BlockClass()});
    EXPECT_EQ(reading.mResult, eMetaOp_Fail);
    EXPECT_EQ(other->mNumVerts, 0);
}

TEST(Z4VertexSampleDataBase, AStreamWithoutItsClassFailsBeforeTouchingTheBlock) {
    ConsoleRecorder console;
    ObjectStreams streams;
    Ptr<Z4VertexSampleDataBase> block = MakeBlock({{1.0f, 1.0f, 1.0f}});
    const ObjectStreams::Read reading = streams.ReadInto(*block, LE32(0) + LE32(12));
    EXPECT_EQ(reading.mResult, eMetaOp_Fail);
    EXPECT_EQ(block->mNumVerts, 1);
    EXPECT_FALSE(console.Lines().empty());
}
