#include "animation/AnimatedValueInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// Answers a fixed text with the contribution given (none: the record's is left as prepared),
// and remembers the time and weight it was asked for.
class FixedText : public AnimatedValueInterface<String> {
public:
    FixedText(const char* text, std::optional<float> contribution) : mText(text), mContribution(contribution) {}
    void ComputeValue(void* result, float time, float weight) override {
        auto* record = static_cast<ComputedValue<String>*>(result);
        record->mValue = mText;
        record->mAdditiveValue = String("additive");
        if (mContribution)
            record->mContribution = *mContribution;
        mTime = time;
        mWeight = weight;
    }
    String mText;
    std::optional<float> mContribution;
    float mTime = -1.0f;
    float mWeight = -1.0f;
};

TEST(BlendedText, TheAnimatedTextReplacesTheBaseFromHalfAContribution) {
    struct Case {
        std::optional<float> mContribution;
        const char* mExpected;
    };
    const Case cases[] = {
        {0.5f, "wall_night"}, {1.0f, "wall_night"},       {0.4999f, "wall_day"},
        {0.0f, "wall_day"},   {std::nullopt, "wall_day"}, {std::nanf(""), "wall_day"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mContribution ? *c.mContribution : -1.0f);
        FixedText value("wall_night", c.mContribution);
        EXPECT_EQ(value.GetBlendedValue(String("wall_day"), 0.25f), String(c.mExpected));
        EXPECT_EQ(value.mTime, 0.25f);
        EXPECT_EQ(value.mWeight, 1.0f);
    }
}

} // namespace
