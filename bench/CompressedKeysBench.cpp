// Decoding compressed animation keys: evaluations per second of each stream kind, in sequential
// playback (a 60 Hz step through the track, looping) and at random times (each one a seek that
// may rewind the decoder). The peer of each bit-packed pose stream is the keyed value holding
// the same keys uncompressed; vertex and phoneme keys have no peer and report their rates.
#include "PeerRatio.h"
#include "animation/AnimationLoadContext.h"
#include "animation/CompressedPhonemeKeys.h"
#include "animation/CompressedQuaternionKeys2.h"
#include "animation/CompressedTransformKeys.h"
#include "animation/CompressedVector3Keys2.h"
#include "animation/CompressedVertexPositionKeys.h"
#include "animation/ComputedValue.h"
#include "animation/KeyframedValue.h"
#include "animation/PhonemeKey.h"
#include "animation/TransformType.h"
#include "animation/Z4VertexBufferSample.h"
#include "meta/MathTypes.h"
#include "meta/MetaHooks.h"
#include "meta/MetaStream.h"
#include "testsupport/MemoryFileSystem.h"
#include "testsupport/PackedStreamWriter.h"
#include "testsupport/StreamTestFiles.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kKeys = 1000;
constexpr float kFrame = 1.0f / 60.0f;

HintedMemoryFileSystem& Files() {
    static HintedMemoryFileSystem* files = [] {
        RegisterMetaTypes();
        return new HintedMemoryFileSystem();
    }();
    return *files;
}

// Loads value from its stored form; the data buffer lives as long as the program.
void Load(AnimationValueInterfaceBase& value, const std::string& body) {
    Files().mFiles["bench.bin"] = StreamFile({}, body);
    MetaStream stream;
    if (!stream.Open("bench.bin", MetaStream::eModeRead))
        std::abort();
    auto* buffer = new std::vector<std::uint8_t>(1u << 20);
    AnimationLoadContext context(stream, buffer->data(), static_cast<std::uint32_t>(buffer->size()));
    if (value.Serialize(context, 0) != eMetaOp_Succeed)
        std::abort();
}

std::vector<float> KeyTimes(std::size_t count) {
    std::vector<float> times;
    for (std::size_t i = 0; i < count; ++i)
        times.push_back(static_cast<float>(i) / 30.0f);
    return times;
}

// Random times over the track, the same for every benchmark.
const std::vector<float>& SeekTimes(float length) {
    static std::vector<float> times;
    times.clear();
    std::mt19937 random(1);
    std::uniform_real_distribution<float> d(0.0f, length);
    for (int i = 0; i < 4096; ++i)
        times.push_back(d(random));
    return times;
}

std::vector<float> KeyComponents(std::size_t k, int components) {
    std::vector<float> key;
    for (int c = 0; c < components; ++c)
        key.push_back(std::sin(0.05f * static_cast<float>(k) + static_cast<float>(c)) + (c == 3 ? 2.0f : 0.0f));
    return key;
}

template <class T> T FromComponents(const std::vector<float>& c);
template <> Vector3 FromComponents(const std::vector<float>& c) {
    return Vector3(c[0], c[1], c[2]);
}
template <> Quaternion FromComponents(const std::vector<float>& c) {
    return Quaternion(c[0], c[1], c[2], c[3]);
}
template <> Transform FromComponents(const std::vector<float>& c) {
    return Transform(Quaternion(c[0], c[1], c[2], c[3]), Vector3(c[4], c[5], c[6]));
}

template <class T> struct Pose;
template <> struct Pose<Vector3> {
    using Track = CompressedVector3Keys2;
    static constexpr int kComponents = 3;
};
template <> struct Pose<Quaternion> {
    using Track = CompressedQuaternionKeys2;
    static constexpr int kComponents = 4;
};
template <> struct Pose<Transform> {
    using Track = CompressedTransformKeys;
    static constexpr int kComponents = 7;
};

// The packed track and the keyed value of the same keys.
template <class T> struct PoseTracks {
    PoseTracks() {
        std::vector<std::vector<float>> keys;
        for (std::size_t k = 0; k < kKeys; ++k)
            keys.push_back(KeyComponents(k, Pose<T>::kComponents));
        PackedTest::KeyStreamOptions options;
        options.mKeysPerBlock = 16;
        const PackedTest::EncodedKeys encoded =
            PackedTest::EncodeKeyStream(keys, Pose<T>::kComponents, Pose<T>::kComponents == 3 ? 0 : 4, options);
        const PackedTest::EncodedTimes times = PackedTest::EncodeTimeTrack(KeyTimes(kKeys), {});
        Load(mPacked, PackedTest::StoredStream(encoded.mBytes) + PackedTest::StoredStream(times.mBytes));
        for (std::size_t k = 0; k < kKeys; ++k) {
            auto* key = mKeyed.mSamples.AddNewElement();
            key->mTime = times.mDecoded[k];
            key->mTangentMode = KeyframedValueInterface::eTangentKnot;
            key->mValue = FromComponents<T>(encoded.mDecoded[k]);
        }
        mKeyed.ComputeRecipTimes();
        mLength = times.mDecoded.back();
    }
    typename Pose<T>::Track mPacked;
    KeyframedValue<T> mKeyed;
    float mLength = 0.0f;
};

template <class T> PoseTracks<T>& Tracks() {
    static PoseTracks<T> tracks;
    return tracks;
}

template <class T> void Sequential(benchmark::State& state, AnimationValueInterfaceBase& value, float length) {
    ComputedValue<T> record;
    float time = 0.0f;
    for (auto _ : state) {
        value.ComputeValue(&record, time, 1.0f);
        benchmark::DoNotOptimize(record);
        time += kFrame;
        if (time > length)
            time = 0.0f;
    }
    state.SetItemsProcessed(state.iterations());
}

template <class T> void Seeks(benchmark::State& state, AnimationValueInterfaceBase& value, float length) {
    const std::vector<float> times = SeekTimes(length);
    ComputedValue<T> record;
    std::size_t i = 0;
    for (auto _ : state) {
        value.ComputeValue(&record, times[i], 1.0f);
        benchmark::DoNotOptimize(record);
        i = (i + 1) % times.size();
    }
    state.SetItemsProcessed(state.iterations());
}

template <class T> void BM_PackedSequential(benchmark::State& state) {
    Sequential<T>(state, Tracks<T>().mPacked, Tracks<T>().mLength);
}
template <class T> void BM_KeyedSequential(benchmark::State& state) {
    Sequential<T>(state, Tracks<T>().mKeyed, Tracks<T>().mLength);
}
template <class T> void BM_PackedSeeks(benchmark::State& state) {
    Seeks<T>(state, Tracks<T>().mPacked, Tracks<T>().mLength);
}
template <class T> void BM_KeyedSeeks(benchmark::State& state) {
    Seeks<T>(state, Tracks<T>().mKeyed, Tracks<T>().mLength);
}

BENCHMARK_TEMPLATE(BM_PackedSequential, Vector3);
BENCHMARK_TEMPLATE(BM_KeyedSequential, Vector3);
BENCHMARK_TEMPLATE(BM_PackedSeeks, Vector3);
BENCHMARK_TEMPLATE(BM_KeyedSeeks, Vector3);
BENCHMARK_TEMPLATE(BM_PackedSequential, Quaternion);
BENCHMARK_TEMPLATE(BM_KeyedSequential, Quaternion);
BENCHMARK_TEMPLATE(BM_PackedSeeks, Quaternion);
BENCHMARK_TEMPLATE(BM_KeyedSeeks, Quaternion);
BENCHMARK_TEMPLATE(BM_PackedSequential, Transform);
BENCHMARK_TEMPLATE(BM_KeyedSequential, Transform);
BENCHMARK_TEMPLATE(BM_PackedSeeks, Transform);
BENCHMARK_TEMPLATE(BM_KeyedSeeks, Transform);

struct PhonemeTrack {
    PhonemeTrack() {
        std::vector<PackedTest::PhonemeKeyData> keys;
        for (std::size_t k = 0; k < kKeys; ++k)
            keys.push_back({static_cast<std::uint32_t>(k % 13), 0.1f, 0.2f, 0.1f, 0.8f});
        const PackedTest::EncodedTimes times = PackedTest::EncodeTimeTrack(KeyTimes(kKeys), {});
        Load(mTrack, PackedTest::StoredStream(PackedTest::EncodePhonemeStream(keys, 32, nullptr)) +
                         PackedTest::StoredStream(times.mBytes));
        mLength = times.mDecoded.back();
    }
    CompressedPhonemeKeys mTrack;
    float mLength = 0.0f;
};
PhonemeTrack& Phonemes() {
    static PhonemeTrack track;
    return track;
}
void BM_PhonemeSequential(benchmark::State& state) {
    Sequential<PhonemeKey>(state, Phonemes().mTrack, Phonemes().mLength);
}
void BM_PhonemeSeeks(benchmark::State& state) {
    Seeks<PhonemeKey>(state, Phonemes().mTrack, Phonemes().mLength);
}
BENCHMARK(BM_PhonemeSequential);
BENCHMARK(BM_PhonemeSeeks);

// 40 frames of 100 vertex positions: items are vertices delivered.
struct VertexTrack {
    static constexpr std::size_t kFrames = 40;
    static constexpr std::size_t kVertices = 100;
    VertexTrack() {
        std::vector<PackedTest::Frame> frames;
        for (std::size_t f = 0; f < kFrames; ++f) {
            PackedTest::Frame frame;
            for (std::size_t v = 0; v < kVertices; ++v) {
                const float a = 0.01f * static_cast<float>(v) + 0.05f * static_cast<float>(f);
                frame.push_back({std::sin(a), std::cos(a), 0.001f * static_cast<float>(v)});
            }
            frames.push_back(frame);
        }
        BitWriter w;
        float halfStep = 0.0f;
        PackedTest::EncodeFrames(w, frames, false, {}, halfStep);
        const std::string bytes = w.Bytes();
        std::string body = std::string{static_cast<char>(bytes.size() & 0xFF), static_cast<char>(bytes.size() >> 8)};
        body += bytes;
        body += std::string{static_cast<char>(kFrames), 0, static_cast<char>(kVertices & 0xFF),
                            static_cast<char>(kVertices >> 8)};
        const PackedTest::EncodedTimes times = PackedTest::EncodeTimeTrack(KeyTimes(kFrames), {});
        if (bytes.size() > 0xFFFF)
            std::abort();
        Load(mTrack, body + PackedTest::StoredStream(times.mBytes));
        if (mTrack.mKeyCount != kFrames)
            std::abort();
        mLength = times.mDecoded.back();
    }
    CompressedVertexPositionKeys mTrack;
    float mLength = 0.0f;
};
VertexTrack& Vertices() {
    static VertexTrack track;
    return track;
}
using PositionSample = Z4VertexBufferSample<Z4PositionSampleData, Z4HeapAllocator>;
void BM_VertexSequential(benchmark::State& state) {
    Sequential<PositionSample>(state, Vertices().mTrack, Vertices().mLength);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(VertexTrack::kVertices));
}
void BM_VertexSeeks(benchmark::State& state) {
    Seeks<PositionSample>(state, Vertices().mTrack, Vertices().mLength);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(VertexTrack::kVertices));
}
BENCHMARK(BM_VertexSequential);
BENCHMARK(BM_VertexSeeks);

} // namespace

int main(int argc, char** argv) {
    return peer_ratio::Main(argc, argv,
                            {{"BM_PackedSequential<Vector3>", "BM_KeyedSequential<Vector3>"},
                             {"BM_PackedSeeks<Vector3>", "BM_KeyedSeeks<Vector3>"},
                             {"BM_PackedSequential<Quaternion>", "BM_KeyedSequential<Quaternion>"},
                             {"BM_PackedSeeks<Quaternion>", "BM_KeyedSeeks<Quaternion>"},
                             {"BM_PackedSequential<Transform>", "BM_KeyedSequential<Transform>"},
                             {"BM_PackedSeeks<Transform>", "BM_KeyedSeeks<Transform>"},
                             {"BM_PhonemeSeeks", "BM_PhonemeSequential"},
                             {"BM_VertexSeeks", "BM_VertexSequential"}});
}
