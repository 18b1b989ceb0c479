// Evaluation of keyed values that are chosen rather than averaged: bools, texts, script
// enumerations, handles and phoneme keys.
#include "KeyframedTestValues.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Key = KeyframedValueInterface;

template <class T> T DiscreteValueAt(KeyframedValue<T>& value, float time) {
    ComputedValue<T> record;
    value.ComputeValue(&record, time, 1.0f);
    return record.mValue;
}

struct KeyDef {
    float time;
    std::int32_t mode;
    int value; // index into the values of a case (bools: 0 false, 1 true)
};

template <class T> KeyframedValue<T> MakeKeys(const std::vector<KeyDef>& keys, const std::vector<T>& values) {
    KeyframedValue<T> value;
    for (const KeyDef& k : keys)
        AddKey(value, k.time, k.mode, values[static_cast<std::size_t>(k.value)]);
    value.ComputeRecipTimes();
    return value;
}

} // namespace

TEST(KeyframedValueDiscrete, BoolKeysSwitchAsTheirTangentModesSay) {
    struct Case {
        const char* name;
        std::vector<KeyDef> keys;
        std::vector<std::pair<float, bool>> times;
    };
    const std::int32_t knot = Key::eTangentKnot, unknown = Key::eTangentUnknown, flat = Key::eTangentFlat,
                       smooth = Key::eTangentSmooth;
    const Case cases[] = {
        {"knots switch at the middle", {{0, knot, 0}, {2, knot, 1}}, {{0.99f, false}, {1.0f, true}, {1.5f, true}}},
        {"unknown turns true right after the false key",
         {{0, unknown, 0}, {2, unknown, 1}},
         {{0.0f, false}, {0.01f, true}, {1.0f, true}}},
        {"unknown stays true until the false key",
         {{0, unknown, 1}, {2, unknown, 0}},
         {{0.0f, true}, {1.99f, true}, {2.0f, false}}},
        {"flat stays true until the false key",
         {{0, flat, 1}, {2, flat, 0}},
         {{0.0f, true}, {0.5f, true}, {1.99f, true}, {2.0f, false}}},
        {"smooth takes the key before the segment",
         {{-1, smooth, 1}, {0, smooth, 0}, {1, smooth, 0}, {2, smooth, 0}},
         {{0.0f, false}, {0.01f, true}, {0.5f, true}, {0.99f, true}, {1.0f, false}, {1.5f, false}, {2.0f, false}}},
        {"stepped holds the lower key", {{0, Key::eTangentStepped, 0}, {2, unknown, 1}}, {{1.99f, false}}},
    };
    for (const Case& c : cases) {
        KeyframedValue<bool> value = MakeKeys<bool>(c.keys, {false, true});
        for (const auto& [time, expected] : c.times) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << time);
            EXPECT_EQ(DiscreteValueAt(value, time), expected);
        }
    }
}

TEST(KeyframedValueDiscrete, TextsShowTheNearerKeyFromTheMiddleOn) {
    for (std::int32_t low : {Key::eTangentUnknown, Key::eTangentKnot, Key::eTangentSmooth, Key::eTangentFlat}) {
        for (std::int32_t high :
             {Key::eTangentUnknown, Key::eTangentStepped, Key::eTangentKnot, Key::eTangentSmooth, Key::eTangentFlat}) {
            SCOPED_TRACE(testing::Message() << low << "/" << high);
            KeyframedValue<String> texts = MakeKeys<String>({{0, low, 0}, {2, high, 1}}, {"first", "second"});
            EXPECT_EQ(DiscreteValueAt(texts, 0.9f), "first");
            EXPECT_EQ(DiscreteValueAt(texts, 1.0f), "second");
            KeyframedValue<ScriptEnum> enums = MakeKeys<ScriptEnum>(
                {{0, low, 0}, {2, high, 1}}, {KeyValues<ScriptEnum>::A(), KeyValues<ScriptEnum>::B()});
            EXPECT_EQ(DiscreteValueAt(enums, 0.9f), KeyValues<ScriptEnum>::A());
            EXPECT_EQ(DiscreteValueAt(enums, 1.0f), KeyValues<ScriptEnum>::B());
        }
    }
    KeyframedValue<String> stepped =
        MakeKeys<String>({{0, Key::eTangentStepped, 0}, {2, Key::eTangentKnot, 1}}, {"first", "second"});
    EXPECT_EQ(DiscreteValueAt(stepped, 1.9f), "first");
}

TEST(KeyframedValueDiscrete, HandlesTakeTheKeyTheSegmentRulePicks) {
    ObjCacheMgr cache;
    const std::vector<TextureHandle> textures = {KeyValues<TextureHandle>::A(), KeyValues<TextureHandle>::B(),
                                                 KeyValues<TextureHandle>::C()};
    struct Case {
        const char* name;
        std::vector<KeyDef> keys;
        std::vector<std::pair<float, int>> times; // time, index of the texture expected
    };
    const std::int32_t knot = Key::eTangentKnot, flat = Key::eTangentFlat, smooth = Key::eTangentSmooth,
                       unknown = Key::eTangentUnknown;
    const Case cases[] = {
        {"knots give the upper key from the start", {{0, knot, 0}, {2, knot, 1}}, {{-1.0f, 0}, {0.0f, 1}, {1.9f, 1}}},
        {"a flat upper key gives the lower key", {{0, knot, 0}, {2, flat, 1}}, {{0.5f, 0}, {1.9f, 0}, {2.0f, 1}}},
        {"a smooth upper key gives the key after it", {{0, unknown, 0}, {2, smooth, 1}, {4, unknown, 2}}, {{1.0f, 2}}},
        {"a smooth last key gives itself", {{0, unknown, 0}, {2, smooth, 1}}, {{1.0f, 1}}},
        {"other modes give the upper key", {{0, unknown, 0}, {2, unknown, 1}}, {{0.0f, 1}, {1.0f, 1}}},
        {"a stepped lower key holds", {{0, Key::eTangentStepped, 0}, {2, knot, 1}}, {{1.9f, 0}}},
    };
    for (const Case& c : cases) {
        KeyframedValue<TextureHandle> value = MakeKeys<TextureHandle>(c.keys, textures);
        for (const auto& [time, index] : c.times) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << time);
            const TextureHandle result = DiscreteValueAt(value, time);
            EXPECT_EQ(result.GetObjectName(), textures[static_cast<std::size_t>(index)].GetObjectName());
        }
    }
}

TEST(KeyframedValueDiscrete, PhonemeKeysHoldOrGiveTheDefaultKey) {
    const std::vector<PhonemeKey> keys = {KeyValues<PhonemeKey>::A(), KeyValues<PhonemeKey>::B()};
    struct Case {
        std::int32_t low, high;
        bool lower; // the lower key, else the default key
    };
    const Case cases[] = {
        {Key::eTangentKnot, Key::eTangentKnot, true},      {Key::eTangentStepped, Key::eTangentSmooth, true},
        {Key::eTangentSmooth, Key::eTangentSmooth, false}, {Key::eTangentFlat, Key::eTangentKnot, false},
        {Key::eTangentKnot, Key::eTangentUnknown, false},
    };
    for (const Case& c : cases) {
        KeyframedValue<PhonemeKey> value = MakeKeys<PhonemeKey>({{0, c.low, 0}, {2, c.high, 1}}, keys);
        for (float time : {0.0f, 1.0f, 1.9f}) {
            SCOPED_TRACE(testing::Message() << c.low << "/" << c.high << " at " << time);
            const PhonemeKey result = DiscreteValueAt(value, time);
            EXPECT_EQ(result, c.lower ? keys[0] : PhonemeKey::GetDefault());
        }
    }
    const PhonemeKey neutral = PhonemeKey::GetDefault();
    EXPECT_EQ(neutral.mPhoneme, Symbol("Neutral"));
    EXPECT_EQ(neutral.mHoldTime, 0.0f);
    EXPECT_EQ(neutral.mTargetContribution, 1.0f);
}
