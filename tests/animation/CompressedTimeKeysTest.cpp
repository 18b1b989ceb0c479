// The key-time track of compressed key classes: block headers, steps and their changes, segment
// search with rewind, the scale quantisers and streams that end early.
#include "animation/CompressedTimeKeys.h"
#include "CompressedTrackLoader.h"
#include "core/ConsoleChannels.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/PackedStreamWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float kThirtieth = 1.0f / 30.0f;

// A value that is nothing but a time track, so tracks load as an animation loads them.
class TimeTrackValue : public AnimationValueInterfaceBase {
public:
    MetaClassDescription* GetValueType() override { return nullptr; }
    void ComputeValue(void*, float, float) override {}
    MetaOpResult Serialize(AnimationLoadContext& context, std::uint16_t) override { return mTimes.Serialize(context); }
    CompressedTimeKeys mTimes;
};

struct LoadedTrack {
    CompressedTrackLoader mLoader;
    TimeTrackValue mValue;
    CompressedTimeKeys& Times() { return mValue.mTimes; }
};

void Load(LoadedTrack& track, const std::string& bits) {
    ASSERT_EQ(track.mLoader.Load(track.mValue, PackedTest::StoredStream(bits)).mResult, eMetaOp_Succeed);
}

// The header: width size, count size - 1, scale size, scale index.
void PutHeader(BitWriter& w, std::uint32_t widthSize, std::uint32_t countSize, std::uint32_t scaleSize,
               std::uint32_t scaleIndex) {
    w.Put(widthSize, 3);
    w.Put(countSize - 1, 3);
    w.Put(scaleSize, 4);
    w.Put(scaleIndex, 3);
}

// The key times the track decodes, walked with NextKey from a rewind.
std::vector<float> DecodeTimes(CompressedTimeKeys& times, std::int32_t count) {
    std::vector<float> out;
    times.Reset();
    for (std::int32_t i = 0; i < count; ++i) {
        times.NextKey(count);
        out.push_back(times.mNextKeyTime);
    }
    return out;
}

} // namespace

TEST(CompressedTimeKeys, BlocksOfWidthZeroKeepTheStepOrZeroIt) {
    for (bool delta : {true, false}) {
        SCOPED_TRACE(delta);
        BitWriter w;
        PutHeader(w, 3, 8, 4, 0);
        w.Put(delta ? 1 : 0, 1);
        w.Put(0, 3); // width 0: no scale, no codes
        w.Put(0, 8); // 256 keys
        LoadedTrack track;
        Load(track, w.Bytes());
        EXPECT_EQ(track.Times().mKeyIndex, 0);
        const std::vector<float> times = DecodeTimes(track.Times(), 256);
        float expected = -kThirtieth;
        for (std::size_t k = 0; k < times.size(); ++k) {
            expected = delta ? expected + kThirtieth : -kThirtieth;
            ASSERT_EQ(times[k], expected) << k;
        }
        if (delta) {
            EXPECT_EQ(times[0], 0.0f);
            EXPECT_EQ(times[1], 0.033333335f);
        }
    }
}

TEST(CompressedTimeKeys, AStoredBlockCountOfZeroCovers256Keys) {
    BitWriter w;
    PutHeader(w, 3, 8, 0, 7);
    w.Put(1, 1);
    w.Put(0, 3);
    w.Put(0, 8); // 256 keys at the even rate
    w.Put(0, 1); // then a block of one step of 1.0
    w.Put(7, 3);
    w.Put(1, 8);
    w.PutFloat(1.0f);
    w.Put(127, 7);
    LoadedTrack track;
    Load(track, w.Bytes());
    const std::vector<float> times = DecodeTimes(track.Times(), 257);
    float evenRate = -kThirtieth;
    for (int k = 0; k < 256; ++k)
        evenRate += kThirtieth;
    EXPECT_EQ(times[255], evenRate);
    EXPECT_EQ(times[256], evenRate + 1.0f);
}

TEST(CompressedTimeKeys, RawScalesAreReadOnlyByBlocksOfWidth) {
    BitWriter w;
    PutHeader(w, 3, 2, 4, 7);
    w.Put(0, 1); // two steps of 0.7 (code 7 of 3 bits)
    w.Put(3, 3);
    w.Put(2, 2);
    w.PutFloat(0.7f);
    w.Put(7, 3);
    w.Put(7, 3);
    w.Put(1, 1); // two keys continuing the step: no scale stored
    w.Put(0, 3);
    w.Put(2, 2);
    w.Put(0, 1); // one step of 5.0
    w.Put(1, 3);
    w.Put(1, 2);
    w.PutFloat(5.0f);
    w.Put(1, 1);
    LoadedTrack track;
    Load(track, w.Bytes());
    const std::vector<float> times = DecodeTimes(track.Times(), 5);
    float t = -kThirtieth + 0.7f;
    EXPECT_EQ(times[0], t);
    EXPECT_EQ(times[1], t += 0.7f);
    EXPECT_EQ(times[2], t += 0.7f);
    EXPECT_EQ(times[3], t += 0.7f);
    EXPECT_EQ(times[4], t += 5.0f);
}

TEST(CompressedTimeKeys, QuantisedScalesComeFromTheTable) {
    // Scale index 3 (0.5) with 4-bit codes: 15 is the table value itself, 5 a third of it, 0 none.
    for (const auto& [code, step] : {std::pair{15u, 0.5f}, std::pair{5u, 0.5f * 5.0f / 15.0f}, std::pair{0u, 0.0f}}) {
        SCOPED_TRACE(code);
        BitWriter w;
        PutHeader(w, 3, 1, 4, 3);
        w.Put(0, 1);
        w.Put(1, 3); // width 1: a code of 1 is the whole scale
        w.Put(1, 1);
        w.Put(code, 4);
        w.Put(1, 1);
        LoadedTrack track;
        Load(track, w.Bytes());
        EXPECT_EQ(track.Times().mNextKeyTime, -kThirtieth + step);
    }
}

TEST(CompressedTimeKeys, DequantizeScaleEnds) {
    for (std::int32_t bits : {1, 4, 15, 32}) {
        SCOPED_TRACE(bits);
        const std::uint32_t ones = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
        EXPECT_EQ(DequantizeScale(ones, bits, 2.0f / 3.0f), 2.0f / 3.0f);
        EXPECT_EQ(DequantizeScale(0, bits, 2.0f / 3.0f), 0.0f);
    }
    // No bits: the only code is all ones, the table value.
    EXPECT_EQ(DequantizeScale(0, 0, 1.0f / 6.0f), 1.0f / 6.0f);
    EXPECT_EQ(QuantizeScale(0.3f, 0, 1.0f / 6.0f), 0u);
    EXPECT_EQ(DequantizeTimeStep(5, 0, 2.0f, true), 0.0f);
    EXPECT_EQ(DequantizeTimeStep(0, 3, 2.0f, true), -2.0f);
    EXPECT_EQ(DequantizeTimeStep(7, 3, 2.0f, true), 2.0f);
    EXPECT_EQ(DequantizeTimeStep(7, 3, 2.0f, false), 2.0f);
}

TEST(CompressedTimeKeys, QuantizeScaleNeverUndershoots) {
    std::mt19937 random(17);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    for (int i = 0; i < 20000; ++i) {
        const std::int32_t bits = 1 + static_cast<std::int32_t>(random() % 24);
        const float maximum = kTimeKeyScales[random() % 7] * (1.0f + 9.0f * fraction(random));
        const float value = maximum * fraction(random);
        const std::uint32_t code = QuantizeScale(value, bits, maximum);
        const float scale = DequantizeScale(code, bits, maximum);
        ASSERT_GE(scale, value) << value << " of " << maximum << " in " << bits << " bits";
        // And, where floats tell the codes apart, the smallest such code.
        if (code > 0 && bits <= 16) {
            ASSERT_LT(DequantizeScale(code - 1, bits, maximum), value) << value << " in " << bits << " bits";
        }
    }
    EXPECT_EQ(QuantizeScale(5.0f, 4, 1.0f), 15u); // above the maximum: all ones
    EXPECT_EQ(QuantizeScale(-1.0f, 4, 1.0f), 0u);
    EXPECT_EQ(QuantizeScale(0.0f, 4, 0.0f), 0u);
}

TEST(CompressedTimeKeys, FindKeyAnswersSegmentsAndRewindsOnlyBackwards) {
    std::vector<float> keys = {0.0f, 0.5f, 1.0f, 2.0f, 2.25f, 4.0f};
    const std::string bits = PackedTest::EncodeTimeTrack(keys, {}).mBytes;
    LoadedTrack track;
    Load(track, bits);
    const std::vector<float> decoded = DecodeTimes(track.Times(), 6);
    LoadedTrack fresh;
    Load(fresh, bits);
    CompressedTimeKeys& times = fresh.Times();
    float t0 = 0.0f;
    float t1 = 0.0f;
    struct Case {
        float mTime;
        std::int32_t mIndex;
        float mStart, mEnd;
    };
    const Case cases[] = {
        {-3.0f, 0, decoded[0], decoded[0]},      {0.25f, 0, decoded[0], decoded[1]},
        {decoded[1], 0, decoded[0], decoded[1]}, {1.5f, 2, decoded[2], decoded[3]},
        {2.1f, 3, decoded[3], decoded[4]},       {9.0f, 5, decoded[5], decoded[5]},
        {9.5f, 5, decoded[5], decoded[5]},       {decoded[3], 2, decoded[2], decoded[3]},
        {0.75f, 1, decoded[1], decoded[2]},      {-1.0f, 0, decoded[0], decoded[0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mTime);
        EXPECT_EQ(times.FindKey(c.mTime, 6, t0, t1), c.mIndex);
        EXPECT_EQ(t0, c.mStart);
        EXPECT_EQ(t1, c.mEnd);
    }
    for (std::size_t k = 0; k < keys.size(); ++k)
        EXPECT_NEAR(decoded[k], keys[k], 0.02f);

    // Forward, then back within the segment: no rewind; before it: a rewind to key 0.
    times.FindKey(2.1f, 6, t0, t1);
    const std::int32_t index = times.mKeyIndex;
    times.FindKey(decoded[3], 6, t0, t1);
    EXPECT_EQ(times.mKeyIndex, index);
    times.FindKey(0.25f, 6, t0, t1);
    EXPECT_EQ(times.mKeyIndex, 1);
}

TEST(CompressedTimeKeys, RoundTripsOfRandomTimes) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> gap(0.0f, 0.5f);
    for (bool delta : {false, true}) {
        for (std::uint32_t width : {4u, 7u}) {
            SCOPED_TRACE(testing::Message() << "delta " << delta << " width " << width);
            std::vector<float> keys;
            float t = gap(random);
            for (int i = 0; i < 300; ++i, t += gap(random))
                keys.push_back(t);
            PackedTest::TimeTrackOptions options;
            options.mbDelta = delta;
            options.mWidth = width;
            options.mKeysPerBlock = 1 + static_cast<std::uint32_t>(random() % 40);
            const PackedTest::EncodedTimes encoded = PackedTest::EncodeTimeTrack(keys, options);
            LoadedTrack track;
            Load(track, encoded.mBytes);
            const std::vector<float> decoded = DecodeTimes(track.Times(), 300);
            EXPECT_EQ(decoded, encoded.mDecoded);
            for (std::size_t k = 0; k < keys.size(); ++k)
                ASSERT_NEAR(decoded[k], keys[k], encoded.mTolerance[k]) << k;
        }
    }
}

TEST(CompressedTimeKeys, AStreamThatEndsEarlyBoundsTheKeys) {
    const std::vector<float> keys = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
    std::string bits = PackedTest::EncodeTimeTrack(keys, {}).mBytes;
    bits.resize(bits.size() - 3);
    ConsoleRecorder console;
    LoadedTrack track;
    Load(track, bits);
    const std::int32_t whole = track.Times().SetKeyCount(8, "(\"track.bin\") test");
    EXPECT_LT(whole, 8);
    EXPECT_GT(whole, 0);
    EXPECT_TRUE(console.HasLine(
        {ConsoleLevel::kMessage, ConsoleChannel::kAnimation,
         "(\"track.bin\") test: the key times end after " + std::to_string(whole) + " of its 8 keys."}));
    float t0 = 0.0f;
    float t1 = 0.0f;
    EXPECT_EQ(track.Times().FindKey(100.0f, whole, t0, t1), whole - 1);
    EXPECT_NEAR(t0, keys[whole - 1], 0.01f);
    EXPECT_EQ(t0, t1);
    EXPECT_FALSE(track.Times().mBits.HasFailed());
}

TEST(CompressedTimeKeys, StoredFormsWithLongCountsAndShortData) {
    // The 16-bit count form.
    std::vector<float> keys;
    for (int i = 0; i < 400; ++i)
        keys.push_back(0.1f * static_cast<float>(i));
    const std::string bits = PackedTest::EncodeTimeTrack(keys, {}).mBytes;
    ASSERT_GE(bits.size(), 0xFFu);
    LoadedTrack track;
    Load(track, bits);
    EXPECT_EQ(track.Times().mBits.GetSize(), bits.size() * 8);
    EXPECT_FALSE(track.Times().mBits.OwnsData());

    // Fewer bytes than the count, and a buffer without room: failures with one line each.
    ConsoleRecorder console;
    LoadedTrack shortData;
    EXPECT_EQ(shortData.mLoader.Load(shortData.mValue, PackedTest::StoredStream(bits).substr(0, 100)).mResult,
              eMetaOp_Fail);
    LoadedTrack smallBuffer;
    const CompressedTrackLoader::Result result =
        smallBuffer.mLoader.Load(smallBuffer.mValue, PackedTest::StoredStream(bits), 64);
    EXPECT_EQ(result.mResult, eMetaOp_Fail);
    EXPECT_NE(result.mErrorFlags & kMetaStreamErrorFailed, 0u);
    EXPECT_EQ(console.LinesOn(ConsoleChannel::kAnimation).size(), 2u);

    // Without a data buffer the track keeps bits of its own.
    LoadedTrack owned;
    ASSERT_EQ(owned.mLoader.Load(owned.mValue, PackedTest::StoredStream(bits), 0).mResult, eMetaOp_Succeed);
    EXPECT_TRUE(owned.Times().mBits.OwnsData());
    EXPECT_EQ(DecodeTimes(owned.Times(), 400), DecodeTimes(track.Times(), 400));
}
