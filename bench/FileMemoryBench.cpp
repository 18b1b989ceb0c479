// Building a stream in a FileMemory the way the meta stream writer does (small writes, a seek
// back to patch each section's size) and copying it out, against a std::vector that grows.
#include "files/FileInterface_MemBuffer.h"
#include "files/FileMemory.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kSections = 4096;
constexpr int kValuesPerSection = 64; // 4 + 64 * 4 bytes per section, about 1 MB in all

void BM_FileMemoryBuildStream(benchmark::State& state) {
    for (auto _ : state) {
        FileMemory file;
        for (int s = 0; s < kSections; ++s) {
            const uint32_t sizeAt = file.Tell();
            uint32_t size = 0;
            file.Write(&size, 4);
            for (int v = 0; v < kValuesPerSection; ++v)
                file.Write(&v, 4);
            const uint32_t end = file.Tell();
            size = end - sizeAt;
            file.Seek(static_cast<int32_t>(sizeAt), 0);
            file.Write(&size, 4);
            file.Seek(static_cast<int32_t>(end), 0);
        }
        benchmark::DoNotOptimize(file.GetSize());
    }
    state.SetBytesProcessed(state.iterations() * kSections * (4 + kValuesPerSection * 4));
}

void BM_VectorBuildStream(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        for (int s = 0; s < kSections; ++s) {
            const std::size_t sizeAt = bytes.size();
            bytes.resize(sizeAt + 4);
            for (int v = 0; v < kValuesPerSection; ++v) {
                const std::size_t at = bytes.size();
                bytes.resize(at + 4);
                std::memcpy(bytes.data() + at, &v, 4);
            }
            const uint32_t size = static_cast<uint32_t>(bytes.size() - sizeAt);
            std::memcpy(bytes.data() + sizeAt, &size, 4);
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * kSections * (4 + kValuesPerSection * 4));
}

void BM_FileMemoryCopyTo(benchmark::State& state) {
    FileMemory file;
    std::vector<uint8_t> block(static_cast<std::size_t>(state.range(0)), 0x5A);
    file.Write(block.data(), static_cast<uint32_t>(block.size()));
    std::vector<uint8_t> destination(block.size());
    for (auto _ : state) {
        FileInterface_MemBuffer window;
        window.SetBuffer(destination.data(), static_cast<int32_t>(destination.size()), 0, true);
        benchmark::DoNotOptimize(file.CopyTo(&window));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_FileMemoryBuildStream);
BENCHMARK(BM_VectorBuildStream);
BENCHMARK(BM_FileMemoryCopyTo)->Arg(70000)->Arg(4 << 20);
