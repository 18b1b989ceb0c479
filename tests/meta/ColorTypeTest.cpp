#include "meta/ColorType.h"

#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "testsupport/DescriptionInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ColorType, DescriptionNameFlagsMembersAndOperations) {
    MetaClassDescription* d = GetMetaClassDescription<Color>();
    EXPECT_STREQ(d->mpTypeInfoName, "class Color");
    EXPECT_EQ(d->mHash, Symbol("Color").GetCRC());
    EXPECT_EQ(d->mFlags & ~kMetaClassInitialized, 6u);
    EXPECT_EQ(MembersOf(d),
              (std::vector<MemberInfo>{{"r", "float", 0}, {"g", "float", 0}, {"b", "float", 0}, {"a", "float", 0}}));
    EXPECT_EQ(OperationsOf(d), (std::vector<int>{23, 10, 9}));
    auto* made = static_cast<Color*>(d->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(*made, Color(0.0f, 0.0f, 0.0f, 1.0f));
    d->Delete(made);
}

TEST(ColorType, TextRoundTripsAndShortTextRepeatsTheLastNumber) {
    MetaClassDescription* d = GetMetaClassDescription<Color>();
    Color colour(1.0f, 0.5f, 0.25f, 0.0f);
    String text;
    ASSERT_EQ(Meta::PerformOperation(&colour, d, nullptr, eMetaOpToString, &text), eMetaOp_Succeed);
    Color back;
    ASSERT_EQ(Meta::PerformOperation(&back, d, nullptr, eMetaOpFromString, &text), eMetaOp_Succeed);
    EXPECT_EQ(back, colour);

    String shortText("1,0.5");
    ASSERT_EQ(Meta::PerformOperation(&back, d, nullptr, eMetaOpFromString, &shortText), eMetaOp_Succeed);
    EXPECT_EQ(back, Color(1.0f, 0.5f, 0.5f, 0.5f));
}

TEST(ColorType, EquivalenceComparesEveryChannelExactly) {
    MetaClassDescription* d = GetMetaClassDescription<Color>();
    Color a(0.1f, 0.2f, 0.3f, 0.4f);
    for (const Color& other : {Color(0.1f, 0.2f, 0.3f, 0.4f), Color(0.1f, 0.2f, 0.3f, 0.41f)}) {
        Meta::Equivalence equivalence{!(other == a), &other};
        ASSERT_EQ(Meta::PerformOperation(&a, d, nullptr, eMetaOpEquivalence, &equivalence), eMetaOp_Succeed);
        EXPECT_EQ(equivalence.mbEqual, other == a);
    }
}

} // namespace
