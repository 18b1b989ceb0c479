// Loading a 5 MB animation file from memory: keyed rotations and positions of 240 keys each and
// constant values, built in one arena, beside reading the same file's bytes through the stream in
// 64 KB pieces (the floor any reader of it pays).
#include "animation/Animation.h"
#include "animation/AnimationHooks.h"
#include "animation/KeyframedValue.h"
#include "animation/SingleQuaternionValue.h"
#include "animation/SingleValue.h"
#include "meta/MathTypes.h"
#include "meta/MetaHooks.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "testsupport/MemoryFileSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kTargetBytes = 5u << 20;
constexpr int kKeys = 240;

template <class T, class Make> KeyframedValue<T> Keyed(Make make) {
    KeyframedValue<T> value;
    for (int k = 0; k < kKeys; ++k) {
        auto* key = value.mSamples.AddNewElement();
        key->mTime = static_cast<float>(k) / 30.0f;
        key->mValue = make(k);
        key->mTangentMode = KeyframedValueInterface::eTangentSmooth;
    }
    return value;
}

// Writes "mem/bench.anm": the animation's members by its default walk, then the block of a
// version-4 file whose values each write their own stored form. The file's size, 0 on failure.
std::uint32_t WriteFile() {
    KeyframedValue<Quaternion> rotation =
        Keyed<Quaternion>([](int k) { return Quaternion(0.0f, 0.0f, static_cast<float>(k) * 0.001f, 1.0f); });
    KeyframedValue<Vector3> position =
        Keyed<Vector3>([](int k) { return Vector3(static_cast<float>(k), 1.0f, -1.0f); });
    SingleQuaternionValue constant;
    MetaStream stream;
    if (!stream.Open("mem/bench.anm", MetaStream::eModeWrite))
        return 0;
    Animation animation;
    animation.mVersion = Animation::kCurrentVersion;
    Meta::MetaOperation_Serialize(&animation, GetMetaClassDescription<Animation>(), nullptr, &stream);
    // Each group: a rotation, a position and a constant.
    const std::uint32_t perGroup = 3u * kKeys * 29u + 4u;
    const auto groups = static_cast<std::uint16_t>(kTargetBytes / perGroup);
    std::uint32_t count = 3u * groups;
    stream.BeginBlock();
    std::uint32_t buffer = 0;
    std::uint32_t types = 3;
    stream.Serialize(count);
    stream.Serialize(buffer);
    stream.Serialize(types);
    for (MetaClassDescription* type :
         {GetMetaClassDescription<KeyframedValue<Quaternion>>(), GetMetaClassDescription<KeyframedValue<Vector3>>(),
          GetMetaClassDescription<SingleQuaternionValue>()}) {
        std::uint64_t hash = type->GetTypeSymbol().GetCRC();
        std::uint16_t entryCount = groups;
        std::uint16_t word = 0;
        stream.Serialize(hash);
        stream.Serialize(entryCount);
        stream.Serialize(word);
    }
    for (AnimationValueInterfaceBase* value :
         {static_cast<AnimationValueInterfaceBase*>(&rotation), static_cast<AnimationValueInterfaceBase*>(&position),
          static_cast<AnimationValueInterfaceBase*>(&constant)}) {
        for (std::uint16_t i = 0; i < groups; ++i)
            value->Serialize(stream);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t flags = 0x3000000;
        stream.Serialize(flags);
    }
    std::uint16_t packed = 0;
    stream.Serialize(packed);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t name = Symbol("joint").Concat(std::to_string(i).c_str()).GetCRC();
        stream.Serialize(name);
    }
    stream.EndBlock();
    const std::uint32_t size = stream.GetPos();
    return stream.Close() && !stream.HasFailed() ? size : 0;
}

void BM_AnimationLoad5MB(benchmark::State& state) {
    MemoryFileSystem files;
    RegisterMetaTypes();
    RegisterAnimationTypes();
    const std::uint32_t size = WriteFile();
    if (size == 0) {
        state.SkipWithError("the file was not written");
        return;
    }
    for (auto _ : state) {
        Animation animation;
        MetaStream stream;
        if (!stream.Open("bench.anm", MetaStream::eModeRead) ||
            Meta::PerformSerialize(&animation, GetMetaClassDescription<Animation>(), nullptr, stream) !=
                eMetaOp_Succeed ||
            animation.mValues.IsEmpty()) {
            state.SkipWithError("the file did not load");
            break;
        }
        benchmark::DoNotOptimize(animation.mValues.GetSize());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}

void BM_StreamRead5MB(benchmark::State& state) {
    MemoryFileSystem files;
    RegisterMetaTypes();
    RegisterAnimationTypes();
    const std::uint32_t size = WriteFile();
    if (size == 0) {
        state.SkipWithError("the file was not written");
        return;
    }
    std::vector<std::uint8_t> bytes(65536);
    for (auto _ : state) {
        MetaStream stream;
        if (!stream.Open("bench.anm", MetaStream::eModeRead)) {
            state.SkipWithError("the file did not open");
            break;
        }
        for (std::uint32_t at = 0; at < size; at += 65536)
            stream.ReadData(bytes.data(), std::min<std::uint32_t>(65536, size - at));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}

} // namespace

BENCHMARK(BM_AnimationLoad5MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamRead5MB)->Unit(benchmark::kMillisecond);
