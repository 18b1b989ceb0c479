// Blowfish throughput over 1 MB beside memcpy of the same size, and the cost of keying.
#include "files/Blowfish.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kBytes = 1 << 20;

std::vector<uint8_t> RandomMegabyte() {
    std::mt19937 random(1);
    std::vector<uint8_t> bytes(kBytes);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

void BM_BlowfishDecrypt1MB(benchmark::State& state) {
    std::vector<uint8_t> buffer = RandomMegabyte();
    Blowfish cipher;
    cipher.InitDefaultKey();
    for (auto _ : state) {
        cipher.Decrypt(buffer.data(), buffer.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void BM_BlowfishEncrypt1MB(benchmark::State& state) {
    std::vector<uint8_t> buffer = RandomMegabyte();
    Blowfish cipher;
    cipher.InitDefaultKey();
    for (auto _ : state) {
        cipher.Encrypt(buffer.data(), buffer.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void BM_Memcpy1MB(benchmark::State& state) {
    const std::vector<uint8_t> source = RandomMegabyte();
    std::vector<uint8_t> destination(kBytes);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

// What every re-keying costs: the kept keyed tables copied.
void BM_BlowfishInitDefaultKey(benchmark::State& state) {
    Blowfish cipher;
    for (auto _ : state) {
        cipher.InitDefaultKey();
        benchmark::DoNotOptimize(&cipher);
    }
}

// The full key schedule (521 encipherments) that the kept tables save.
void BM_BlowfishKeySchedule(benchmark::State& state) {
    const uint8_t key[] = "a fifty-five byte key is what the engine uses by default";
    Blowfish cipher;
    for (auto _ : state) {
        cipher.InitKey(key, 55);
        benchmark::DoNotOptimize(&cipher);
    }
}

} // namespace

BENCHMARK(BM_BlowfishDecrypt1MB);
BENCHMARK(BM_BlowfishEncrypt1MB);
BENCHMARK(BM_Memcpy1MB);
BENCHMARK(BM_BlowfishInitDefaultKey);
BENCHMARK(BM_BlowfishKeySchedule);
