// The rotation arithmetic of a keyed pose, one operation at a time over a ring of rotations
// (so the inputs are not constants the compiler can fold): slerps between neighbours at the
// spread the pose evaluation uses (nearly equal keys, keys 40 degrees apart, extrapolated t),
// the Catmull-Rom spline of four keys (alone and a character's frame of them at once),
// normalising, and the products that compose a pose.
#include "core/math/Quaternion.h"
#include "core/math/QuaternionBlocks.h"
#include "core/math/Transform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t kRing = 256;

// kRing unit rotations about a wandering axis, step radians apart along the ring.
std::vector<Quaternion> Ring(float step) {
    std::vector<Quaternion> ring;
    for (std::size_t i = 0; i < kRing; ++i) {
        const float angle = step * static_cast<float>(i);
        const float a = 0.37f * static_cast<float>(i);
        const float ax = std::cos(a), ay = std::sin(a) * 0.6f, az = std::sin(a) * 0.8f;
        const float s = std::sin(angle * 0.5f);
        ring.emplace_back(ax * s, ay * s, az * s, std::cos(angle * 0.5f));
    }
    return ring;
}

void Slerps(benchmark::State& state, float step, float t) {
    const std::vector<Quaternion> ring = Ring(step);
    std::size_t i = 0;
    for (auto _ : state) {
        Quaternion out;
        ring[i].Slerp(ring[(i + 1) % kRing], t, out);
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kRing;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SlerpNearKeys(benchmark::State& state) {
    Slerps(state, 0.05f, 0.3f);
}
BENCHMARK(BM_SlerpNearKeys);

void BM_SlerpFarKeys(benchmark::State& state) {
    Slerps(state, 0.7f, 0.3f);
}
BENCHMARK(BM_SlerpFarKeys);

void BM_SlerpExtrapolated(benchmark::State& state) {
    Slerps(state, 0.2f, 1.6f);
}
BENCHMARK(BM_SlerpExtrapolated);

void BM_CatmullRom(benchmark::State& state) {
    const std::vector<Quaternion> ring = Ring(0.2f);
    std::size_t i = 0;
    float t = 0.0f;
    for (auto _ : state) {
        Quaternion out;
        Quaternion::CatmullRom(ring[i], ring[(i + 1) % kRing], ring[(i + 2) % kRing], ring[(i + 3) % kRing], t, out);
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kRing;
        t = t < 0.9f ? t + 0.1f : 0.05f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CatmullRom);

// A character's frame of splines: 300 key segments in one call, their set-ups kept from an
// earlier frame, as a pose evaluates them.
void BM_CatmullRomManyPrepared(benchmark::State& state) {
    constexpr int kSplines = 300;
    const std::vector<Quaternion> ring = Ring(0.2f);
    std::vector<SplineControls> controls(kSplines);
    std::vector<float> t(kSplines);
    for (int i = 0; i < kSplines; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        controls[at] = {ring[at % kRing], ring[(at + 1) % kRing], ring[(at + 2) % kRing], ring[(at + 3) % kRing]};
        t[at] = 0.003f * static_cast<float>(i);
    }
    std::vector<Quaternion> out(kSplines);
    std::vector<SplineSetup> made(kSplines);
    std::vector<const SplineSetup*> setups(kSplines, nullptr);
    CatmullRomManyPrepared(controls.data(), setups.data(), t.data(), out.data(), kSplines, made.data());
    for (int i = 0; i < kSplines; ++i)
        setups[static_cast<std::size_t>(i)] = &made[static_cast<std::size_t>(i)];
    for (auto _ : state) {
        CatmullRomManyPrepared(controls.data(), setups.data(), t.data(), out.data(), kSplines, nullptr);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSplines);
}
BENCHMARK(BM_CatmullRomManyPrepared);

void BM_Normalize(benchmark::State& state) {
    std::vector<Quaternion> ring = Ring(0.2f);
    for (Quaternion& q : ring)
        q = Quaternion(q.x * 1.01f, q.y * 1.01f, q.z * 1.01f, q.w * 1.01f);
    std::size_t i = 0;
    for (auto _ : state) {
        Quaternion q = ring[i];
        q.Normalize();
        benchmark::DoNotOptimize(q);
        i = (i + 1) % kRing;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Normalize);

// A chain of joints composed outer to inner, as a pose places each joint in its parent's frame.
void BM_ComposeTransforms(benchmark::State& state) {
    const std::vector<Quaternion> ring = Ring(0.2f);
    std::vector<Transform> joints;
    for (std::size_t i = 0; i < kRing; ++i)
        joints.emplace_back(ring[i], Vector3(0.1f * static_cast<float>(i % 7), 1.0f, 0.2f));
    for (auto _ : state) {
        Transform world;
        for (const Transform& joint : joints)
            world = world * joint;
        benchmark::DoNotOptimize(world);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRing));
}
BENCHMARK(BM_ComposeTransforms);

} // namespace

BENCHMARK_MAIN();
