#include "media/MovieCaptureInfo.h"

#include "meta/MetaConversion.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/EnumWrappers.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

TEST(MovieCaptureInfo, DescriptionNameHashMembersAndOperations) {
    MetaClassDescription* d = GetMetaClassDescription<MovieCaptureInfo>();
    EXPECT_STREQ(d->mpTypeInfoName, "class MovieCaptureInfo");
    EXPECT_EQ(d->mHash, Symbol("MovieCaptureInfo").GetCRC());
    EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, 0u);
    EXPECT_EQ(d->mpExt, nullptr);
    EXPECT_EQ(MembersOf(d),
              (std::vector<MemberInfo>{{"mFPS", "int", 0}, {"mCType", "MovieCaptureInfo::EnumCompressorType", 0}}));
    EXPECT_EQ(OperationsOf(d), (std::vector<int>{4}));
    MovieCaptureInfo info;
    EXPECT_EQ(Meta::PerformOperation(&info, d, nullptr, eMetaOpReserved4, nullptr), eMetaOp_Succeed);
}

TEST(MovieCaptureInfo, NewRecordsHaveThirtyFramesUncompressedAndCopiesCopyBoth) {
    MetaClassDescription* d = GetMetaClassDescription<MovieCaptureInfo>();
    auto* made = static_cast<MovieCaptureInfo*>(d->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mFPS, 30);
    EXPECT_EQ(made->mCType.mVal, 1);

    alignas(MovieCaptureInfo) unsigned char memory[sizeof(MovieCaptureInfo)];
    d->Construct(memory);
    EXPECT_EQ(reinterpret_cast<MovieCaptureInfo*>(memory)->mFPS, 30);
    EXPECT_EQ(reinterpret_cast<MovieCaptureInfo*>(memory)->mCType.mVal, 1);

    made->mFPS = 12;
    made->mCType.mVal = MovieCaptureInfo::eIV50;
    d->CopyConstruct(memory, made);
    EXPECT_EQ(reinterpret_cast<MovieCaptureInfo*>(memory)->mFPS, 12);
    EXPECT_EQ(reinterpret_cast<MovieCaptureInfo*>(memory)->mCType.mVal, 5);
    d->Destroy(memory);
    d->Delete(made);
}

TEST(MovieCaptureInfo, ANewRecordIsStoredAsThirtyThenCompressorOneInItsBlock) {
    ObjectStreams streams;
    MovieCaptureInfo info;
    const ObjectStreams::Written written = streams.Write(info);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    // mFPS is an int (no size block); the enumeration wrapper lacks flag kMetaClassNoSizeBlock, so its 4 bytes
    // sit in a block.
    EXPECT_EQ(written.mFile.mBody, std::string("\x1E\x00\x00\x00"
                                               "\x08\x00\x00\x00"
                                               "\x01\x00\x00\x00",
                                               12));
    const std::vector<StreamClass>& classes = written.mFile.mClasses;
    EXPECT_TRUE(std::find(classes.begin(), classes.end(), CurrentClass(GetMetaClassDescription<MovieCaptureInfo>())) !=
                classes.end());

    MovieCaptureInfo back;
    back.mFPS = 0;
    back.mCType.mVal = 3;
    const ObjectStreams::Read read = streams.ReadBack(back, written);
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mErrorFlags, 0u);
    EXPECT_EQ(back.mFPS, 30);
    EXPECT_EQ(back.mCType.mVal, 1);
}

TEST(MovieCaptureInfoCompressorType, ListsItsCompressorsAndTakesAnyIntWithoutARangeCheck) {
    using Compressor = MovieCaptureInfo::EnumCompressorType;
    ExpectEnumWrapper(GetMetaClassDescription<Compressor>(), "MovieCaptureInfo::EnumCompressorType",
                      {{"IV50", 5}, {"MSVC", 4}, {"IV32", 3}, {"CVID", 2}, {"Uncompressed", 1}});
    EXPECT_EQ(EnumToText<Compressor>(5), "IV50");
    for (std::int32_t value : {5, 77}) {
        SCOPED_TRACE(value);
        Compressor type;
        type.mVal = 1;
        int source = value;
        Meta::ConvertFrom from{&source, GetMetaClassDescription<int>()};
        EXPECT_EQ(
            Meta::PerformOperation(&type, GetMetaClassDescription<Compressor>(), nullptr, eMetaOpConvertFrom, &from),
            eMetaOp_Succeed);
        EXPECT_EQ(type.mVal, value);
    }

    std::int32_t value = 1;
    ConsoleRecorder console;
    EXPECT_EQ(EnumFromText<Compressor>(String(), value), eMetaOp_Fail);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(console.Lines(),
              (std::vector<ConsoleLine>{
                  {0, "", "MetaOperation_FromString: EnumCompressorType - Enum value \"\" not found!"}}));
}
