#include "scene/LightType.h"

#include "testsupport/ConsoleRecorder.h"
#include "testsupport/DescriptionInfo.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

MetaOpResult FromText(LightType& type, const char* text) {
    String source(text);
    return Meta::PerformOperation(&type, GetMetaClassDescription<LightType>(), nullptr, eMetaOpFromString, &source);
}

} // namespace

TEST(LightType, DescriptionNameHashMemberAndOperations) {
    MetaClassDescription* d = GetMetaClassDescription<LightType>();
    EXPECT_STREQ(d->mpTypeInfoName, "class LightType");
    EXPECT_EQ(d->mHash, Symbol("LightType").GetCRC());
    EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, 0u);
    EXPECT_EQ(MembersOf(d), (std::vector<MemberInfo>{{"mLightType", "int", 0}}));
    EXPECT_EQ(OperationsOf(d), (std::vector<int>{4, 34, 10}));
    LightType type;
    type.mLightType = LightType::ePointShadows;
    for (MetaOperationId id : {eMetaOpReserved4, eMetaOpReserved34}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Meta::PerformOperation(&type, d, nullptr, id, nullptr), eMetaOp_Succeed);
    }
    EXPECT_EQ(type.mLightType, LightType::ePointShadows);
}

TEST(LightType, IsZeroWhenNewAndCopiesItsWord) {
    MetaClassDescription* d = GetMetaClassDescription<LightType>();
    auto* made = static_cast<LightType*>(d->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mLightType, 0);
    made->mLightType = 3;
    alignas(LightType) unsigned char memory[sizeof(LightType)];
    d->CopyConstruct(memory, made);
    EXPECT_EQ(reinterpret_cast<LightType*>(memory)->mLightType, 3);
    d->Delete(made);
}

TEST(LightType, EachOfTheFiveNamesGivesItsKind) {
    const std::vector<std::pair<const char*, int>> names = {{"Directional", 0},
                                                            {"Point Light", 1},
                                                            {"Local Ambient Light", 2},
                                                            {"Directional casting shadows", 3},
                                                            {"Point casting shadows", 4}};
    for (const auto& [name, kind] : names) {
        SCOPED_TRACE(name);
        LightType type;
        type.mLightType = -1;
        EXPECT_EQ(FromText(type, name), eMetaOp_Succeed);
        EXPECT_EQ(type.mLightType, kind);
    }
}

TEST(LightType, AnyOtherTextFailsSilentlyAndWritesNothing) {
    for (const char* text : {"point light", "Point Light ", "Point", "", "Spot"}) {
        SCOPED_TRACE(text);
        ConsoleRecorder console;
        LightType type;
        type.mLightType = 2;
        EXPECT_EQ(FromText(type, text), eMetaOp_Fail);
        EXPECT_EQ(type.mLightType, 2);
        EXPECT_TRUE(console.Lines().empty());
    }
}

TEST(LightType, IsStoredAsItsWord) {
    ObjectStreams streams;
    LightType type;
    type.mLightType = 4;
    const ObjectStreams::Written written = streams.Write(type);
    EXPECT_EQ(written.mResult, eMetaOp_Succeed);
    EXPECT_EQ(written.mFile.mBody, LE32(4));
    LightType back;
    EXPECT_EQ(streams.ReadBack(back, written).mResult, eMetaOp_Succeed);
    EXPECT_EQ(back.mLightType, 4);
}
