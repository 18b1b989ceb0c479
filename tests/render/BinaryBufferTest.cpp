#include "render/BinaryBuffer.h"

#include "meta/MetaClassDescription_Typed.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string BytesOf(const BinaryBuffer& buffer) {
    if (buffer.mpData == nullptr)
        return {};
    return std::string(reinterpret_cast<const char*>(buffer.mpData), static_cast<std::size_t>(buffer.mDataSize));
}

BinaryBuffer Holding(const std::string& bytes) {
    BinaryBuffer buffer;
    buffer.SetData(static_cast<std::int32_t>(bytes.size()), bytes.data());
    return buffer;
}

class BinaryBufferTest : public ::testing::Test {
protected:
    ObjectStreams mStreams;
};

TEST_F(BinaryBufferTest, AnEmptyBufferIsStoredAsFourZeroBytesAndReadsBackEmpty) {
    BinaryBuffer empty;
    const ObjectStreams::Written written = mStreams.Write(empty);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, std::string(4, '\0'));
    EXPECT_TRUE(written.mFile.mClasses.empty()); // its own serialise lists nothing

    BinaryBuffer back;
    const ObjectStreams::Read read = mStreams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mConsumed, 4u);
    EXPECT_EQ(back.mpData, nullptr);
    EXPECT_EQ(back.mDataSize, 0);
}

TEST_F(BinaryBufferTest, BytesAreStoredAfterTheirCountAndReadBackIntoABlockOfTheirOwn) {
    BinaryBuffer buffer = Holding(std::string("\x01\x00\xFF", 3));
    const ObjectStreams::Written written = mStreams.Write(buffer);
    EXPECT_EQ(written.mFile.mBody, LE32(3) + std::string("\x01\x00\xFF", 3));

    BinaryBuffer back;
    EXPECT_EQ(mStreams.ReadBack(back, written).mResult, eMetaOp_Succeed);
    EXPECT_EQ(back.mDataSize, 3);
    EXPECT_EQ(BytesOf(back), std::string("\x01\x00\xFF", 3));
}

TEST_F(BinaryBufferTest, ReadingReplacesWhatTheBufferHeld) {
    // The old block is freed (the leak checker sees it otherwise) and not reused.
    const struct {
        const char* mpLabel;
        std::string mBody;
        std::string mExpected;
        std::uint32_t mConsumed;
    } cases[] = {
        {"new bytes", LE32(2) + "ab", "ab", 6},
        {"count 0", LE32(0), "", 4},
        {"negative count", LE32(0xFFFFFFFE) + "ab", "", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mpLabel);
        BinaryBuffer buffer = Holding("old bytes");
        const ObjectStreams::Read read = mStreams.ReadInto(buffer, c.mBody);
        EXPECT_EQ(read.mResult, eMetaOp_Succeed);
        EXPECT_EQ(read.mErrorFlags, 0u);
        EXPECT_EQ(read.mConsumed, c.mConsumed);
        EXPECT_EQ(BytesOf(buffer), c.mExpected);
        EXPECT_EQ(buffer.mDataSize, static_cast<std::int32_t>(c.mExpected.size()));
        if (c.mExpected.empty()) {
            EXPECT_EQ(buffer.mpData, nullptr);
        }
    }
}

TEST_F(BinaryBufferTest, ACountBeyondTheDataFailsBeforeAnythingIsAllocated) {
    for (std::uint32_t count : {3u, 0x7FFFFFFFu}) {
        SCOPED_TRACE(count);
        BinaryBuffer buffer = Holding("old");
        ConsoleRecorder console;
        const ObjectStreams::Read read = mStreams.ReadInto(buffer, LE32(count) + "ab");
        EXPECT_EQ(read.mResult, eMetaOp_Fail);
        EXPECT_NE(read.mErrorFlags & kMetaStreamErrorFailed, 0u);
        EXPECT_EQ(buffer.mpData, nullptr);
        EXPECT_EQ(buffer.mDataSize, 0);
        ASSERT_EQ(console.Lines().size(), 1u);
        EXPECT_EQ(console.Lines()[0].text, "MetaStream: \"mem/in.bin\": BinaryBuffer of " +
                                               std::to_string(static_cast<std::int32_t>(count)) +
                                               " bytes where 2 are left at offset 0xC.");
    }
}

TEST_F(BinaryBufferTest, ACountCutShortLeavesTheBufferEmptyAndAnswersFailure) {
    for (const std::string& body : {std::string(), std::string("\x02\x00", 2)}) {
        SCOPED_TRACE(body.size());
        BinaryBuffer buffer = Holding("old");
        ConsoleRecorder console;
        const ObjectStreams::Read read = mStreams.ReadInto(buffer, body);
        EXPECT_EQ(read.mResult, eMetaOp_Fail);
        EXPECT_EQ(read.mErrorFlags, kMetaStreamErrorFailed);
        EXPECT_EQ(buffer.mpData, nullptr);
        EXPECT_EQ(console.Lines().size(), 1u);
    }
}

TEST_F(BinaryBufferTest, CopiesOwnTheirBytes) {
    const BinaryBuffer source = Holding("program");
    BinaryBuffer copy(source);
    EXPECT_NE(copy.mpData, source.mpData);
    EXPECT_EQ(BytesOf(copy), "program");

    BinaryBuffer assigned = Holding("a much longer text than the source");
    assigned = source;
    EXPECT_NE(assigned.mpData, source.mpData);
    EXPECT_EQ(BytesOf(assigned), "program");
    EXPECT_EQ(BytesOf(source), "program");

    BinaryBuffer fromEmpty(Holding("x"));
    fromEmpty = BinaryBuffer();
    EXPECT_EQ(fromEmpty.mpData, nullptr);
    EXPECT_EQ(fromEmpty.mDataSize, 0);
}

TEST_F(BinaryBufferTest, AssigningOrSettingFromItsOwnBytesKeepsThem) {
    BinaryBuffer buffer = Holding("shader");
    BinaryBuffer& same = buffer;
    buffer = same;
    EXPECT_EQ(BytesOf(buffer), "shader");

    EXPECT_TRUE(buffer.SetData(3, buffer.mpData + 3));
    EXPECT_EQ(BytesOf(buffer), "der");
}

TEST_F(BinaryBufferTest, SetDataWithoutSourceMakesRoomAndACountOfZeroOrLessEmpties) {
    BinaryBuffer buffer = Holding("old");
    EXPECT_TRUE(buffer.SetData(5, nullptr));
    EXPECT_NE(buffer.mpData, nullptr);
    EXPECT_EQ(buffer.mDataSize, 5);
    for (std::int32_t count : {0, -4}) {
        EXPECT_TRUE(buffer.SetData(count, "ignored"));
        EXPECT_EQ(buffer.mpData, nullptr);
        EXPECT_EQ(buffer.mDataSize, 0);
    }
}

TEST_F(BinaryBufferTest, TheRegistryMakesEmptyBuffersAndDeepCopies) {
    MetaClassDescription* description = GetMetaClassDescription<BinaryBuffer>();
    auto* made = static_cast<BinaryBuffer*>(description->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mpData, nullptr);
    EXPECT_EQ(made->mDataSize, 0);
    made->SetData(4, "data");

    alignas(BinaryBuffer) unsigned char memory[sizeof(BinaryBuffer)];
    description->CopyConstruct(memory, made);
    auto* copy = reinterpret_cast<BinaryBuffer*>(memory);
    EXPECT_NE(copy->mpData, made->mpData);
    EXPECT_EQ(BytesOf(*copy), "data");
    // The copy owns its own bytes: destroying it leaves the original's intact.
    description->Destroy(copy);
    EXPECT_EQ(BytesOf(*made), "data");
    description->Delete(made);
}

TEST_F(BinaryBufferTest, OnlyTheSizeIsARegisteredMember) {
    MetaClassDescription* description = GetMetaClassDescription<BinaryBuffer>();
    ASSERT_NE(description->mpFirstMember, nullptr);
    EXPECT_STREQ(description->mpFirstMember->mpName, "mDataSize");
    EXPECT_EQ(description->mpFirstMember->GetMemberType(), GetMetaClassDescription<int>());
    EXPECT_EQ(description->mpFirstMember->mpNextMember, nullptr);
    EXPECT_EQ(description->FindOperation(eMetaOpSerialize), &BinaryBuffer::MetaOperation_Serialize);
}

} // namespace
