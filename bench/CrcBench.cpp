// CRC-32 of 64 KB and of 40-byte names: the engine's CRC32 against zlib's, and the lower-casing
// CRC32Lowercase against plain CRC32 over the same bytes. Ends with a table of the ratios.
#include "BenchRatio.h"
#include "core/Crc.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <string>

namespace {

std::string Bytes(std::size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 5;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>("Scenes/Town/Agent_0123.PROP"[(state >> 24) % 27]);
    }
    return bytes;
}

template <uint32_t (*kCrc)(const void*, std::size_t)> void Crc(benchmark::State& state) {
    const std::string bytes = Bytes(std::size_t(state.range(0)));
    uint32_t sum = 0;
    for (auto _ : state)
        sum += kCrc(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

uint32_t Engine(const void* data, std::size_t length) {
    return CRC32(0, data, length);
}
uint32_t EngineLowercase(const void* data, std::size_t length) {
    return CRC32Lowercase(0, data, length);
}
uint32_t Zlib(const void* data, std::size_t length) {
    return uint32_t(crc32_z(0, static_cast<const Bytef*>(data), length));
}

void BM_Crc32_Engine(benchmark::State& state) {
    Crc<Engine>(state);
}
void BM_Crc32_Zlib(benchmark::State& state) {
    Crc<Zlib>(state);
}
void BM_Crc32Lowercase_Engine(benchmark::State& state) {
    Crc<EngineLowercase>(state);
}

} // namespace

BENCHMARK(BM_Crc32_Engine)->Arg(40)->Arg(65536);
BENCHMARK(BM_Crc32_Zlib)->Arg(40)->Arg(65536);
BENCHMARK(BM_Crc32Lowercase_Engine)->Arg(40)->Arg(65536);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_Crc32_Engine/65536", "BM_Crc32_Zlib/65536"},
                                 {"BM_Crc32_Engine/40", "BM_Crc32_Zlib/40"},
                                 {"BM_Crc32Lowercase_Engine/65536", "BM_Crc32_Engine/65536"},
                                 {"BM_Crc32Lowercase_Engine/40", "BM_Crc32_Engine/40"}});
}
