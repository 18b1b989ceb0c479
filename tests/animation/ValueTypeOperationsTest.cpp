// Text and equality operations of the animated value types: Color, Transform, PhonemeKey and
// the script enumerations.
#include "animation/PhonemeKey.h"
#include "animation/ScriptEnum.h"
#include "animation/TransformType.h"
#include "core/String.h"
#include "meta/ColorType.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"

#include <gtest/gtest.h>

#include <string>

namespace {

template <class T> MetaOpResult Perform(T& value, MetaOperationId id, void* userData) {
    return Meta::PerformOperation(&value, GetMetaClassDescription<T>(), nullptr, id, userData);
}

} // namespace

TEST(ColorText, FourChannelsWithSixDecimalsAndShortTextsRepeatTheLastNumber) {
    Color colour(1.0f, 0.5f, 0.25f, 0.0f);
    String text;
    ASSERT_EQ(Perform(colour, eMetaOpToString, &text), eMetaOp_Succeed);
    EXPECT_EQ(std::string(text), "1.000000,0.500000,0.250000,0.000000");
    const std::pair<const char*, Color> cases[] = {
        {"1,0.5", {1.0f, 0.5f, 0.5f, 0.5f}},
        {"0.1,0.2,0.3,0.4", {0.1f, 0.2f, 0.3f, 0.4f}},
        {" 2 , -3,4,5,6", {2.0f, -3.0f, 4.0f, 5.0f}},
        {"7", {7.0f, 7.0f, 7.0f, 7.0f}},
    };
    for (const auto& [source, expected] : cases) {
        SCOPED_TRACE(source);
        String from(source);
        Color read;
        ASSERT_EQ(Perform(read, eMetaOpFromString, &from), eMetaOp_Succeed);
        EXPECT_EQ(read, expected);
    }
}

TEST(TransformText, BothTextOperationsSucceedAndChangeNothing) {
    Transform transform(Quaternion(0.0f, 1.0f, 0.0f, 0.0f), Vector3(1.0f, 2.0f, 3.0f));
    String text("unchanged");
    EXPECT_EQ(Perform(transform, eMetaOpToString, &text), eMetaOp_Succeed);
    EXPECT_EQ(std::string(text), "unchanged");
    String source("0,0,0");
    EXPECT_EQ(Perform(transform, eMetaOpFromString, &source), eMetaOp_Succeed);
    EXPECT_EQ(transform, Transform(Quaternion(0.0f, 1.0f, 0.0f, 0.0f), Vector3(1.0f, 2.0f, 3.0f)));
}

TEST(PhonemeKeyText, ReadsANameAndUpToFourNumbers) {
    struct Case {
        const char* text;
        const char* phoneme;
        float fadeIn, hold, fadeOut, contribution;
    };
    const std::string longName(300, 'x');
    const Case cases[] = {
        {"AI 0.1 0.2", "AI", 0.1f, 0.2f, 0.0f, 1.0f},
        {"E", "E", 0.0f, 0.0f, 0.0f, 1.0f},
        {"  MBP\t1 2 3 0.5 99", "MBP", 1.0f, 2.0f, 3.0f, 0.5f},
        {"O 0.25 oops 3", "O", 0.25f, 0.0f, 0.0f, 1.0f},
        {"U 1e-1 -2", "U", 0.1f, -2.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PhonemeKey key;
        key.mHoldTime = 7.0f;
        String text(c.text);
        ASSERT_EQ(Perform(key, eMetaOpFromString, &text), eMetaOp_Succeed);
        EXPECT_EQ(key.mPhoneme, Symbol(c.phoneme));
        EXPECT_EQ(key.mFadeInTime, c.fadeIn);
        EXPECT_EQ(key.mHoldTime, c.hold);
        EXPECT_EQ(key.mFadeOutTime, c.fadeOut);
        EXPECT_EQ(key.mTargetContribution, c.contribution);
    }
    // A name takes at most 255 characters; the rest is not a number.
    PhonemeKey key;
    String text((longName + " 4").c_str());
    ASSERT_EQ(Perform(key, eMetaOpFromString, &text), eMetaOp_Succeed);
    EXPECT_EQ(key.mPhoneme, Symbol(longName.substr(0, 255).c_str()));
    EXPECT_EQ(key.mFadeInTime, 0.0f);
}

TEST(PhonemeKeyText, AnEmptyTextFailsAndLeavesTheKey) {
    for (const char* source : {"", "   ", "\t\n"}) {
        SCOPED_TRACE(source);
        PhonemeKey key;
        key.mPhoneme = Symbol("E");
        key.mHoldTime = 3.0f;
        const PhonemeKey before = key;
        String text(source);
        EXPECT_EQ(Perform(key, eMetaOpFromString, &text), eMetaOp_Fail);
        EXPECT_EQ(key, before);
    }
}

TEST(PhonemeKeyText, AKeyHasNoTextForm) {
    PhonemeKey key;
    String text("kept");
    EXPECT_EQ(Perform(key, eMetaOpToString, &text), eMetaOp_Fail);
    EXPECT_EQ(std::string(text), "kept");
}

TEST(PhonemeKeyEquality, ComparesThePhonemeAndAllFourNumbers) {
    PhonemeKey a;
    a.mPhoneme = Symbol("AI");
    a.mFadeOutTime = 0.5f;
    PhonemeKey changed[5] = {a, a, a, a, a};
    changed[0].mPhoneme = Symbol("E");
    changed[1].mFadeInTime = 0.1f;
    changed[2].mHoldTime = 0.1f;
    changed[3].mFadeOutTime = 0.25f;
    changed[4].mTargetContribution = 0.9f;
    Meta::Equivalence same{false, &a};
    PhonemeKey copy = a;
    ASSERT_EQ(Perform(copy, eMetaOpEquivalence, &same), eMetaOp_Succeed);
    EXPECT_TRUE(same.mbEqual);
    for (PhonemeKey& other : changed) {
        Meta::Equivalence equivalence{true, &a};
        ASSERT_EQ(Perform(other, eMetaOpEquivalence, &equivalence), eMetaOp_Succeed);
        EXPECT_FALSE(equivalence.mbEqual);
    }
}

TEST(ScriptEnumOperations, ADefinedEnumerationGetsTextAndEqualityOperationsOnce) {
    MetaClassDescription* shared = GetMetaClassDescription<ScriptEnum>();
    MetaClassDescription* mood = MetaClassDescription::CreateRunTime("ScriptEnum:Mood", 0x20c);
    ASSERT_NE(mood, nullptr);
    ScriptEnum::RegisterEnumOperations(mood);
    ScriptEnum::RegisterEnumOperations(mood);
    for (MetaClassDescription* d : {shared, mood}) {
        SCOPED_TRACE(d->mpTypeInfoName);
        EXPECT_NE(d->mFlags & kMetaClassScriptText, 0u);
        int count[64] = {};
        for (const MetaOperationDescription* r = d->mMetaOperationsList; r != nullptr; r = r->mpNext)
            ++count[r->id];
        EXPECT_EQ(count[eMetaOpEquivalence], 1);
        EXPECT_EQ(count[eMetaOpToString], 1);
        EXPECT_EQ(count[eMetaOpFromString], 1);

        ScriptEnum value;
        String text("eGrumpy"); // not checked against the enumeration's values
        ASSERT_EQ(Meta::PerformOperation(&value, d, nullptr, eMetaOpFromString, &text), eMetaOp_Succeed);
        EXPECT_EQ(std::string(value.mCurValue), "eGrumpy");
        String out;
        ASSERT_EQ(Meta::PerformOperation(&value, d, nullptr, eMetaOpToString, &out), eMetaOp_Succeed);
        EXPECT_EQ(std::string(out), "eGrumpy");
        ScriptEnum other;
        other.mCurValue = "egrumpy";
        Meta::Equivalence equivalence{true, &other};
        ASSERT_EQ(Meta::PerformOperation(&value, d, nullptr, eMetaOpEquivalence, &equivalence), eMetaOp_Succeed);
        EXPECT_FALSE(equivalence.mbEqual); // byte for byte
        other.mCurValue = "eGrumpy";
        ASSERT_EQ(Meta::PerformOperation(&value, d, nullptr, eMetaOpEquivalence, &equivalence), eMetaOp_Succeed);
        EXPECT_TRUE(equivalence.mbEqual);
    }
    // The run-time description's operations go with it; the shared description keeps its own.
    MetaClassDescription::FreeAll();
    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("ScriptEnum:Mood")), nullptr);
    EXPECT_EQ(GetMetaClassDescription<ScriptEnum>()->FindOperation(eMetaOpToString), nullptr);
}
