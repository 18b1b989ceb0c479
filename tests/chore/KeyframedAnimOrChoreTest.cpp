// Keyed animation-or-chore references: chosen by the nearer key, stored by name.
#include "ChoreTestSupport.h"
#include "animation/Animation.h"
#include "animation/ComputedValue.h"
#include "animation/KeyframedValue.h"
#include "chore/AnimOrChore.h"
#include "chore/AnimOrChoreKeys.h"
#include "chore/Chore.h"
#include "resources/Handle.h"

#include <gtest/gtest.h>

namespace {

using KeyedAnimOrChoreTest = ChoreCacheTest;
using Key = KeyframedValueInterface;

AnimOrChore KeyedAnimation(const char* name) {
    AnimOrChore reference;
    reference.SetAnimation(Handle<::Animation>(String(name)));
    return reference;
}

void AddKey(KeyframedValue<AnimOrChore>& value, float time, std::int32_t tangentMode, const AnimOrChore& reference) {
    KeyframedValue<AnimOrChore>::Sample& key = *value.mSamples.AddNewElement();
    key.mTime = time;
    key.mTangentMode = tangentMode;
    key.mValue = reference;
}

AnimOrChore Evaluate(KeyframedValue<AnimOrChore>& value, float time, float* contribution = nullptr) {
    ComputedValue<AnimOrChore> record;
    value.ComputeValue(&record, time, 1.0f);
    if (contribution != nullptr)
        *contribution = record.mContribution;
    return record.mValue;
}

TEST_F(KeyedAnimOrChoreTest, TheNearerKeyIsChosenUnlessTheLowerKeyIsStepped) {
    for (std::int32_t low : {Key::eTangentKnot, Key::eTangentUnknown, Key::eTangentSmooth, Key::eTangentFlat}) {
        SCOPED_TRACE(low);
        KeyframedValue<AnimOrChore> value;
        AddKey(value, 0.0f, low, KeyedAnimation("walk.anm"));
        AddKey(value, 2.0f, Key::eTangentKnot, KeyedAnimation("run.anm"));
        value.ComputeRecipTimes();
        EXPECT_EQ(Evaluate(value, 0.9f).GetName(), "walk.anm");
        EXPECT_EQ(Evaluate(value, 1.0f).GetName(), "run.anm");
    }
    KeyframedValue<AnimOrChore> stepped;
    AddKey(stepped, 0.0f, Key::eTangentStepped, KeyedAnimation("walk.anm"));
    AddKey(stepped, 2.0f, Key::eTangentKnot, KeyedAnimation("run.anm"));
    stepped.ComputeRecipTimes();
    EXPECT_EQ(Evaluate(stepped, 1.9f).GetName(), "walk.anm");

    KeyframedValue<AnimOrChore> empty;
    float contribution = 1.0f;
    const AnimOrChore none = Evaluate(empty, 1.0f, &contribution);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_FALSE(none.IsLocked());
    EXPECT_EQ(contribution, 0.0f);
}

TEST_F(KeyedAnimOrChoreTest, ReferencesReadBackByName) {
    KeyframedValue<AnimOrChore> source;
    source.mName = Symbol("Chore Target");
    AnimOrChore sit;
    sit.SetChore(Handle<Chore>(String("sit.chore")));
    AddKey(source, 0.5f, Key::eTangentKnot, KeyedAnimation("walk.anm"));
    AddKey(source, 1.5f, Key::eTangentStepped, sit);
    const ObjectStreams::Written written = mStreams.Write(source);
    ASSERT_EQ(written.mResult, eMetaOp_Succeed);

    KeyframedValue<AnimOrChore> read;
    const ObjectStreams::Read result = mStreams.ReadBack(read, written);
    EXPECT_EQ(result.mResult, eMetaOp_Succeed);
    EXPECT_EQ(result.mErrorFlags, 0u);
    EXPECT_EQ(read.mName, Symbol("Chore Target"));
    ASSERT_EQ(read.mSamples.GetSize(), 2);
    EXPECT_EQ(read.mSamples[0].mValue.GetName(), "walk.anm");
    EXPECT_EQ(read.mSamples[0].mRecipTimeToNextSample, 1.0f);
    EXPECT_EQ(read.mSamples[1].mValue.GetName(), "sit.chore");
    EXPECT_EQ(read.mSamples[1].mTangentMode, Key::eTangentStepped);
}

} // namespace
