// Compressed vertex keys: the four frame decoders, the range quantisers, the two decoded frames
// and their blend into a block of the result's own.
#include "AnimationTestSupport.h"
#include "CompressedTrackLoader.h"
#include "animation/CompressedVertexNormalKeys.h"
#include "animation/CompressedVertexPositionKeys.h"
#include "animation/CompressedVertexStreams.h"
#include "animation/ComputedValue.h"
#include "core/ConsoleChannels.h"
#include "files/BitBuffer.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/PackedStreamWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using PackedTest::Frame;

std::string LE16(std::uint32_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// The stored form: the frame stream behind its 16-bit byte count, the key and vertex counts,
// then key times spaced one second apart from 0.
std::string StoredVertexKeys(const std::string& frames, std::uint32_t keyCount, std::uint32_t vertexCount,
                             std::vector<float>* times = nullptr) {
    std::vector<float> wanted;
    for (std::uint32_t k = 0; k < keyCount; ++k)
        wanted.push_back(static_cast<float>(k));
    const PackedTest::EncodedTimes encoded = PackedTest::EncodeTimeTrack(wanted, {});
    if (times != nullptr)
        *times = encoded.mDecoded;
    return LE16(static_cast<std::uint32_t>(frames.size())) + frames + LE16(keyCount) + LE16(vertexCount) +
           PackedTest::StoredStream(encoded.mBytes);
}

std::vector<Vector3> ToVectors(const Frame& frame) {
    std::vector<Vector3> out;
    for (const auto& v : frame)
        out.emplace_back(v[0], v[1], v[2]);
    return out;
}

template <class Sample> std::vector<Vector3> EvaluateFrame(AnimationValueInterfaceBase& keys, float time) {
    ComputedValue<Sample> record;
    keys.ComputeValue(&record, time, 1.0f);
    EXPECT_EQ(record.mContribution, 1.0f);
    return Vectors(record.mValue);
}

Frame RandomPositions(std::mt19937& random, std::size_t count) {
    std::uniform_real_distribution<float> d(-3.0f, 3.0f);
    Frame frame;
    for (std::size_t v = 0; v < count; ++v) {
        // Every fifth vertex repeats the one before: repeat bits and skipped vertices.
        if (v % 5 == 4)
            frame.push_back(frame.back());
        else
            frame.push_back({d(random), d(random), d(random)});
    }
    return frame;
}

Frame RandomNormals(std::mt19937& random, std::size_t count) {
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    Frame frame;
    for (std::size_t v = 0; v < count; ++v) {
        float x = d(random), y = d(random), z = d(random) + 1.5f;
        const float length = std::sqrt(x * x + y * y + z * z);
        frame.push_back({x / length, y / length, z / length});
    }
    return frame;
}

// Frames that move a little from one to the next.
std::vector<Frame> Animate(std::mt19937& random, const Frame& start, std::size_t count, bool normals) {
    std::uniform_real_distribution<float> d(-0.2f, 0.2f);
    std::vector<Frame> frames = {start};
    while (frames.size() < count) {
        Frame next = frames.back();
        for (std::size_t v = 0; v < next.size(); ++v) {
            if (v % 5 == 4) {
                next[v] = next[v - 1];
                continue;
            }
            for (float& c : next[v])
                c += d(random);
            if (normals) {
                const float length =
                    std::sqrt(next[v][0] * next[v][0] + next[v][1] * next[v][1] + next[v][2] * next[v][2]);
                for (float& c : next[v])
                    c /= length;
            }
        }
        frames.push_back(next);
    }
    return frames;
}

template <class Keys> struct VertexKind;
template <> struct VertexKind<CompressedVertexPositionKeys> {
    using Sample = PositionSample;
    static constexpr bool kNormals = false;
    static Frame Random(std::mt19937& random, std::size_t count) { return RandomPositions(random, count); }
};
template <> struct VertexKind<CompressedVertexNormalKeys> {
    using Sample = NormalSample;
    static constexpr bool kNormals = true;
    static Frame Random(std::mt19937& random, std::size_t count) { return RandomNormals(random, count); }
};

template <class Keys> class VertexKeys : public testing::Test {
protected:
    using Kind = VertexKind<Keys>;

    // A track of frameCount random frames of vertexCount vertices; frames receives them as the
    // reader rebuilds them.
    void LoadRandom(Keys& keys, std::size_t frameCount, std::size_t vertexCount,
                    const PackedTest::FrameOptions& options, std::vector<Frame>& frames, std::vector<float>& times,
                    float& tolerance) {
        const std::vector<Frame> wanted =
            Animate(mRandom, Kind::Random(mRandom, vertexCount), frameCount, Kind::kNormals);
        BitWriter w;
        float halfStep = 0.0f;
        frames = PackedTest::EncodeFrames(w, wanted, Kind::kNormals, options, halfStep);
        ASSERT_EQ(mLoader
                      .Load(keys, StoredVertexKeys(w.Bytes(), static_cast<std::uint32_t>(frameCount),
                                                   static_cast<std::uint32_t>(vertexCount), &times))
                      .mResult,
                  eMetaOp_Succeed);
        tolerance = Kind::kNormals ? 3.0f * halfStep : halfStep * 1.001f;
        for (std::size_t f = 0; f < frameCount; ++f) {
            SCOPED_TRACE(f);
            ExpectVectorsNear(ToVectors(frames[f]), ToVectors(wanted[f]), tolerance + 1e-5f);
        }
    }

    std::mt19937 mRandom{21};
    CompressedTrackLoader mLoader;
};
using VertexKeyTypes = testing::Types<CompressedVertexPositionKeys, CompressedVertexNormalKeys>;
TYPED_TEST_SUITE(VertexKeys, VertexKeyTypes);

TYPED_TEST(VertexKeys, FramesRoundTripAndBlend) {
    using Sample = typename TestFixture::Kind::Sample;
    for (bool quantised : {false, true}) {
        SCOPED_TRACE(quantised);
        PackedTest::FrameOptions options;
        options.mbQuantisedScales = quantised;
        TypeParam keys;
        std::vector<Frame> frames;
        std::vector<float> times;
        float tolerance = 0.0f;
        this->LoadRandom(keys, 6, 23, options, frames, times, tolerance);
        for (std::size_t f = 0; f < frames.size(); ++f) {
            SCOPED_TRACE(f);
            // A time at a key gives its frame (the end of the segment before it).
            ExpectVectorsNear(EvaluateFrame<Sample>(keys, times[f]), ToVectors(frames[f]), 1e-5f);
        }
        ExpectVectorsNear(EvaluateFrame<Sample>(keys, -2.0f), ToVectors(frames.front()), 1e-6f);
        ExpectVectorsNear(EvaluateFrame<Sample>(keys, 100.0f), ToVectors(frames.back()), 1e-6f);
        // A quarter into segment 2: c + u (next - c), component by component.
        std::vector<Vector3> blend;
        for (std::size_t v = 0; v < frames[2].size(); ++v) {
            const auto& a = frames[2][v];
            const auto& b = frames[3][v];
            const float u = (times[2] + 0.25f * (times[3] - times[2]) - times[2]) / (times[3] - times[2]);
            blend.emplace_back(a[0] + u * (b[0] - a[0]), a[1] + u * (b[1] - a[1]), a[2] + u * (b[2] - a[2]));
        }
        ExpectVectorsNear(EvaluateFrame<Sample>(keys, times[2] + 0.25f * (times[3] - times[2])), blend, 1e-5f);
    }
}

TYPED_TEST(VertexKeys, AnEarlierTimeGivesWhatAFreshTrackGives) {
    using Sample = typename TestFixture::Kind::Sample;
    TypeParam keys;
    std::vector<Frame> frames;
    std::vector<float> times;
    float tolerance = 0.0f;
    this->mRandom.seed(4);
    this->LoadRandom(keys, 8, 12, {}, frames, times, tolerance);
    for (const auto& [later, earlier] : {std::pair{6.5f, 2.25f}, std::pair{7.0f, 0.0f}, std::pair{3.5f, 3.25f},
                                         std::pair{20.0f, 5.9f}, std::pair{1.0f, -1.0f}}) {
        SCOPED_TRACE(testing::Message() << later << " then " << earlier);
        EvaluateFrame<Sample>(keys, later);
        TypeParam fresh;
        this->mRandom.seed(4);
        std::vector<Frame> freshFrames;
        this->LoadRandom(fresh, 8, 12, {}, freshFrames, times, tolerance);
        EXPECT_EQ(EvaluateFrame<Sample>(keys, earlier), EvaluateFrame<Sample>(fresh, earlier));
    }
}

TYPED_TEST(VertexKeys, TheResultIsAlwaysABlockOfItsOwn) {
    using Sample = typename TestFixture::Kind::Sample;
    TypeParam keys;
    std::vector<Frame> frames;
    std::vector<float> times;
    float tolerance = 0.0f;
    this->LoadRandom(keys, 4, 9, {}, frames, times, tolerance);
    ComputedValue<Sample> record;
    for (float t : {0.0f, 0.5f, 3.0f, 10.0f}) {
        SCOPED_TRACE(t);
        keys.ComputeValue(&record, t, 1.0f);
        ASSERT_NE(record.mValue.mpData.Get(), nullptr);
        EXPECT_EQ(record.mValue.mpData->mRefCount, 1);
        EXPECT_NE(record.mValue.mpData.Get(), keys.mpCurrentFrame.Get());
        EXPECT_NE(record.mValue.mpData.Get(), keys.mpNextFrame.Get());
    }
    // A mesh that holds on to a result keeps it as it was while the keys decode on.
    const Ptr<Z4VertexSampleDataBase> held = record.mValue.mpData;
    const std::vector<Vector3> before = Vectors(held.Get());
    keys.ComputeValue(&record, 1.5f, 1.0f);
    EXPECT_NE(record.mValue.mpData.Get(), held.Get());
    EXPECT_EQ(Vectors(held.Get()), before);
    // The additive flag changes nothing: the frame goes to mValue.
    keys.mFlags = AnimationValueInterfaceBase::kValueAdditive;
    ComputedValue<Sample> additive;
    keys.ComputeValue(&additive, times[1], 1.0f);
    EXPECT_EQ(additive.mContribution, 1.0f);
    EXPECT_EQ(additive.mAdditiveValue.mpData.Get(), nullptr);
    ExpectVectorsNear(Vectors(additive.mValue), ToVectors(frames[1]), 1e-5f);
}

TYPED_TEST(VertexKeys, AFrameStreamThatEndsEarlyHoldsItsLastWholeFrame) {
    using Sample = typename TestFixture::Kind::Sample;
    const std::vector<Frame> wanted =
        Animate(this->mRandom, TestFixture::Kind::Random(this->mRandom, 10), 6, TestFixture::Kind::kNormals);
    BitWriter whole;
    float halfStep = 0.0f;
    const std::vector<Frame> frames =
        PackedTest::EncodeFrames(whole, wanted, TestFixture::Kind::kNormals, {}, halfStep);
    // Frames 0 to 3 alone, then half of frame 4.
    BitWriter four;
    PackedTest::EncodeFrames(four, {wanted.begin(), wanted.begin() + 4}, TestFixture::Kind::kNormals, {}, halfStep);
    BitWriter five;
    PackedTest::EncodeFrames(five, {wanted.begin(), wanted.begin() + 5}, TestFixture::Kind::kNormals, {}, halfStep);
    const std::string cut = whole.Bytes().substr(0, (four.BitCount() + five.BitCount()) / 16);
    ConsoleRecorder console;
    TypeParam keys;
    std::vector<float> times;
    ASSERT_EQ(this->mLoader.Load(keys, StoredVertexKeys(cut, 6, 10, &times)).mResult, eMetaOp_Succeed);
    const std::string name = keys.GetMetaClassDescription()->mpTypeInfoName + 6;
    EXPECT_TRUE(console.HasLine({ConsoleLevel::kMessage, ConsoleChannel::kAnimation,
                                 "(\"track.bin\") " + name + ": the frames end after 4 of its 6 keys."}));
    EXPECT_EQ(keys.mKeyCount, 4);
    ExpectVectorsNear(EvaluateFrame<Sample>(keys, times[5]), ToVectors(frames[3]), 1e-6f);
    ExpectVectorsNear(EvaluateFrame<Sample>(keys, times[1]), ToVectors(frames[1]), 1e-5f);
}

TYPED_TEST(VertexKeys, ATrackOfOneFrameGivesItAtEveryTime) {
    using Sample = typename TestFixture::Kind::Sample;
    const Frame frame = TestFixture::Kind::Random(this->mRandom, 5);
    BitWriter w;
    float halfStep = 0.0f;
    const std::vector<Frame> frames = PackedTest::EncodeFrames(w, {frame}, TestFixture::Kind::kNormals, {}, halfStep);
    TypeParam keys;
    ASSERT_EQ(this->mLoader.Load(keys, StoredVertexKeys(w.Bytes(), 1, 5)).mResult, eMetaOp_Succeed);
    for (float t : {-1.0f, 0.0f, 0.5f, 9.0f})
        ExpectVectorsNear(EvaluateFrame<Sample>(keys, t), ToVectors(frames[0]), 1e-6f);

    // And a track of no frames: no block, no contribution.
    TypeParam none;
    ASSERT_EQ(this->mLoader.Load(none, StoredVertexKeys("", 0, 5)).mResult, eMetaOp_Succeed);
    ComputedValue<Sample> record;
    record.mValue.mpData = MakeBlock({{1.0f, 1.0f, 1.0f}});
    none.ComputeValue(&record, 0.0f, 1.0f);
    EXPECT_EQ(record.mValue.mpData.Get(), nullptr);
    EXPECT_EQ(record.mContribution, 0.0f);
}

TYPED_TEST(VertexKeys, FramesAreDecodedOnlyWhenFirstEvaluated) {
    using Sample = typename TestFixture::Kind::Sample;
    TypeParam keys;
    std::vector<Frame> frames;
    std::vector<float> times;
    float tolerance = 0.0f;
    this->LoadRandom(keys, 3, 7, {}, frames, times, tolerance);
    EXPECT_EQ(keys.mKeyCount, 3);
    EXPECT_EQ(keys.mpCurrentFrame.Get(), nullptr);
    EXPECT_EQ(keys.mpNextFrame.Get(), nullptr);
    ExpectVectorsNear(EvaluateFrame<Sample>(keys, times[1]), ToVectors(frames[1]), 1e-5f);
    ASSERT_NE(keys.mpCurrentFrame.Get(), nullptr);
    EXPECT_EQ(keys.mpCurrentFrame->mNumVerts, 7);
}

TYPED_TEST(VertexKeys, AVertexCountItsFrameBytesCannotHoldLoadsNoKeyAndNoFrame) {
    using Sample = typename TestFixture::Kind::Sample;
    // Seven bytes hold no whole frame of 65535 vertices (nor of one: a frame's header alone takes
    // 78 bits); a hundred such tracks must not keep frames of 65535 vertices each.
    for (const std::uint32_t vertexCount : {0xFFFFu, 1u}) {
        SCOPED_TRACE(vertexCount);
        ConsoleRecorder console;
        TypeParam keys;
        ASSERT_EQ(this->mLoader.Load(keys, StoredVertexKeys(std::string(7, '\x55'), 3, vertexCount)).mResult,
                  eMetaOp_Succeed);
        EXPECT_EQ(keys.mKeyCount, 0);
        EXPECT_EQ(keys.mpCurrentFrame.Get(), nullptr);
        EXPECT_EQ(keys.mpNextFrame.Get(), nullptr);
        EXPECT_FALSE(keys.mFrameStream.HasFailed());
        const std::string name = keys.GetMetaClassDescription()->mpTypeInfoName + 6;
        EXPECT_TRUE(console.HasLine({ConsoleLevel::kMessage, ConsoleChannel::kAnimation,
                                     "(\"track.bin\") " + name + ": the frames end after 0 of its 3 keys."}));
        ComputedValue<Sample> record;
        keys.ComputeValue(&record, 1.0f, 1.0f);
        EXPECT_EQ(record.mValue.mpData.Get(), nullptr);
        EXPECT_EQ(record.mContribution, 0.0f);
        EXPECT_EQ(keys.mpCurrentFrame.Get(), nullptr);
    }
}

// A frame header of raw scales: scale size 0, component width sizes of widthSize bits, runs of
// runSize bits.
void PutFrameHeader(BitWriter& w, int components, std::uint32_t widthSize, std::uint32_t runSize) {
    w.Put(0, 4);
    for (int c = 0; c < components; ++c)
        w.Put(widthSize, 3);
    w.Put(runSize, 4);
    w.PutFloat(0.0f);
    w.PutFloat(1.0f);
}

std::vector<Vector3> DecodePositions(const std::string& bytes, std::int32_t count, bool* ok = nullptr,
                                     std::size_t* end = nullptr) {
    std::vector<float> out(static_cast<std::size_t>(count) * 3, -7.0f);
    BitBuffer bits;
    bits.SetBuffer(static_cast<const void*>(bytes.data()), bytes.size());
    const bool decoded = DecodePositionStream(out.data(), count, 12, bits);
    if (ok != nullptr)
        *ok = decoded;
    if (end != nullptr)
        *end = bits.GetPosition();
    std::vector<Vector3> vectors;
    for (std::int32_t v = 0; v < count; ++v)
        vectors.emplace_back(out[v * 3], out[v * 3 + 1], out[v * 3 + 2]);
    return vectors;
}

} // namespace

TEST(VertexStreams, RepeatBitsCopyTheVertexBefore) {
    for (bool firstRepeats : {false, true}) {
        SCOPED_TRACE(firstRepeats);
        BitWriter w;
        PutFrameHeader(w, 3, 2, 3);
        w.Put(0, 1); // raw scale 2
        w.PutFloat(2.0f);
        w.Put(1, 2); // widths 1, 1, 0
        w.Put(1, 2);
        w.Put(0, 2);
        w.Put(0, 3); // an empty run first
        w.Put(0, 1);
        w.PutFloat(2.0f);
        w.Put(1, 2);
        w.Put(1, 2);
        w.Put(0, 2);
        w.Put(4, 3);
        if (firstRepeats) {
            w.Put(1, 1);
        } else {
            w.Put(0, 1);
            w.Put(1, 1); // +2
            w.Put(0, 1); // -2
        }
        w.Put(1, 1);
        w.Put(1, 1);
        w.Put(1, 1);
        bool ok = false;
        std::size_t end = 0;
        const std::vector<Vector3> v = DecodePositions(w.Bytes(), 4, &ok, &end);
        EXPECT_TRUE(ok);
        EXPECT_EQ(end, w.BitCount());
        const Vector3 first = firstRepeats ? Vector3() : Vector3(2.0f, -2.0f, 0.0f);
        EXPECT_EQ(v, std::vector<Vector3>(4, first));
    }
}

TEST(VertexStreams, DeltaFramesSkipVerticesWhoseSourceRepeats) {
    const float source[] = {0, 0, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3.5f};
    BitWriter w;
    PutFrameHeader(w, 3, 2, 3);
    w.Put(0, 1);
    w.PutFloat(1.0f);
    w.Put(1, 2);
    w.Put(1, 2);
    w.Put(1, 2);
    w.Put(4, 3);
    // Vertex 0 (source at the origin) and vertex 2 (source of vertex 1) store nothing.
    w.Put(1, 1);
    w.Put(0, 1);
    w.Put(1, 1); // vertex 1: (+1, -1, +1)
    w.Put(0, 1);
    w.Put(0, 1);
    w.Put(0, 1); // vertex 3: (-1, -1, -1)
    float out[12] = {};
    BitBuffer bits;
    bits.SetBuffer(static_cast<const void*>(w.Bytes().data()), w.Bytes().size());
    ASSERT_TRUE(DecodePositionDeltaStream(out, source, 4, 12, 12, bits));
    EXPECT_EQ(bits.GetPosition(), w.BitCount());
    const float expected[] = {0, 0, 0, 2, 1, 4, 2, 1, 4, 0, 1, 2.5f};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
}

TEST(VertexStreams, NormalFramesOfWidthZeroPointUp) {
    BitWriter w;
    PutFrameHeader(w, 2, 1, 4);
    w.Put(0, 1);
    w.PutFloat(3.0f);
    w.Put(0, 2); // both angle widths 0
    w.Put(5, 4);
    float out[15] = {};
    BitBuffer bits;
    bits.SetBuffer(static_cast<const void*>(w.Bytes().data()), w.Bytes().size());
    ASSERT_TRUE(DecodeNormalStream(out, 5, 12, bits));
    for (int v = 0; v < 5; ++v) {
        EXPECT_EQ(out[v * 3], 0.0f);
        EXPECT_EQ(out[v * 3 + 1], 0.0f);
        EXPECT_EQ(out[v * 3 + 2], 1.0f);
    }
}

TEST(VertexStreams, FramesThatBreakTheirBoundsFail) {
    struct Case {
        const char* mWhat;
        std::string mBytes;
    };
    BitWriter tooLong;
    PutFrameHeader(tooLong, 3, 2, 3);
    tooLong.Put(0, 1);
    tooLong.PutFloat(1.0f);
    tooLong.Put(0, 6);
    tooLong.Put(5, 3); // five vertices where the frame has four
    tooLong.Put(0b11111, 5);
    BitWriter emptyRuns;
    PutFrameHeader(emptyRuns, 3, 0, 0); // every run: a flag and no vertex
    for (int i = 0; i < 64; ++i)
        emptyRuns.Put(1, 1);
    BitWriter wide;
    PutFrameHeader(wide, 3, 7, 3);
    wide.Put(0, 1);
    wide.PutFloat(1.0f);
    wide.Put(100, 7); // a width of 100 bits
    wide.Put(0, 14);
    wide.Put(1, 3);
    wide.Put(0, 1);
    wide.Put(0, 64);
    const Case cases[] = {{"runs past the vertices", tooLong.Bytes()},
                          {"empty runs to the end", emptyRuns.Bytes()},
                          {"a width above 32", wide.Bytes()},
                          {"a cut header", tooLong.Bytes().substr(0, 3)},
                          {"nothing", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        bool ok = true;
        DecodePositions(c.mBytes, 4, &ok);
        EXPECT_FALSE(ok);
    }
}

TEST(VertexStreams, RangeQuantisers) {
    EXPECT_EQ(DequantizeRange(0, 6, -1.5f, 3.25f), -1.5f);
    EXPECT_EQ(DequantizeRange(63, 6, -1.5f, 3.25f), 3.25f);
    EXPECT_EQ(DequantizeRange(0, 0, -1.5f, 3.25f), 3.25f); // no bits: always hi
    EXPECT_EQ(DequantizeRange(0xFFFFFFFFu, 32, 0.0f, 2.0f), 2.0f);
    std::mt19937 random(9);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    for (int i = 0; i < 20000; ++i) {
        const std::int32_t bits = 1 + static_cast<std::int32_t>(random() % 20);
        const float lo = -10.0f + 20.0f * d(random);
        const float hi = lo + 10.0f * d(random);
        const float value = lo + (hi - lo) * d(random);
        const std::uint32_t code = QuantizeRange(value, bits, lo, hi);
        ASSERT_GE(DequantizeRange(code, bits, lo, hi), value) << value << " in [" << lo << ", " << hi << "]";
        ASSERT_LT(code, bits == 32 ? 0xFFFFFFFFu : (1u << bits));
    }
    EXPECT_EQ(QuantizeRange(20.0f, 4, 0.0f, 1.0f), 15u);
    EXPECT_EQ(QuantizeRange(-20.0f, 4, 0.0f, 1.0f), 0u);
    EXPECT_EQ(QuantizeRange(1.0f, 4, 1.0f, 1.0f), 0u);
}
