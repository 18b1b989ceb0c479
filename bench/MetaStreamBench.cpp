// Writing and reading a 10 MB meta stream in the block form (every eighth 256-byte block
// enciphered, the others inverted) through a memory file system, beside memcpy of the same
// size. The argument is the size of each WriteData / ReadData call: 4 is how serialisers
// move numbers, 65536 shows the transform alone.
#include "meta/MetaStream.h"
#include "testsupport/MemoryFileSystem.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t kBytes = 10u << 20;

std::vector<std::uint8_t> RandomBytes() {
    std::mt19937 random(1);
    std::vector<std::uint8_t> bytes(kBytes);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

bool WriteStream(const std::vector<std::uint8_t>& body, std::uint32_t piece) {
    MetaStream stream;
    if (!stream.Open("mem/bench.bin", MetaStream::eModeWrite))
        return false;
    for (std::uint32_t at = 0; at < kBytes; at += piece)
        stream.WriteData(body.data() + at, piece);
    return stream.Close();
}

void BM_MetaStreamWrite10MB(benchmark::State& state) {
    MemoryFileSystem fileSystem;
    const std::vector<std::uint8_t> body = RandomBytes();
    const auto piece = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        if (!WriteStream(body, piece))
            state.SkipWithError("the stream was not written");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}

void BM_MetaStreamRead10MB(benchmark::State& state) {
    MemoryFileSystem fileSystem;
    const std::vector<std::uint8_t> body = RandomBytes();
    const auto piece = static_cast<std::uint32_t>(state.range(0));
    if (!WriteStream(body, 65536)) {
        state.SkipWithError("the stream was not written");
        return;
    }
    std::vector<std::uint8_t> read(kBytes);
    for (auto _ : state) {
        MetaStream stream;
        if (!stream.Open("bench.bin", MetaStream::eModeRead)) {
            state.SkipWithError("the stream did not open");
            break;
        }
        for (std::uint32_t at = 0; at < kBytes; at += piece)
            stream.ReadData(read.data() + at, piece);
        benchmark::ClobberMemory();
    }
    if (read != body)
        state.SkipWithError("the stream read back differently");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}

void BM_Memcpy10MB(benchmark::State& state) {
    const std::vector<std::uint8_t> source = RandomBytes();
    std::vector<std::uint8_t> destination(kBytes);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}

} // namespace

BENCHMARK(BM_MetaStreamWrite10MB)->Arg(4)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetaStreamRead10MB)->Arg(4)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy10MB)->Unit(benchmark::kMillisecond);
