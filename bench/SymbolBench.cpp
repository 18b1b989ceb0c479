// Symbol hashing (the case-folded CRC-64) beside zlib's crc32 over the same bytes.
#include "core/Crc.h"
#include "core/Symbol.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kNameCount = 64;

// 16-character mixed-case names, NUL-terminated, as agent and property names look.
const std::vector<std::string>& Names() {
    static const std::vector<std::string> names = [] {
        std::mt19937 random(7);
        const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_0123456789";
        std::vector<std::string> result;
        for (std::size_t i = 0; i < kNameCount; ++i) {
            std::string name;
            for (int c = 0; c < 16; ++c)
                name.push_back(letters[random() % (sizeof letters - 1)]);
            result.push_back(name);
        }
        return result;
    }();
    return names;
}

const std::string& Text4K() {
    static const std::string text = [] {
        std::mt19937 random(11);
        std::string result;
        while (result.size() < 4096)
            result.push_back(static_cast<char>(' ' + random() % 95));
        return result;
    }();
    return text;
}

void BM_SymbolOfName16(benchmark::State& state) {
    const auto& names = Names();
    std::size_t i = 0;
    for (auto _ : state) {
        Symbol symbol(names[i++ % kNameCount].c_str());
        benchmark::DoNotOptimize(symbol);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16);
}

void BM_ZlibCrc32OfName16(benchmark::State& state) {
    const auto& names = Names();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& name = names[i++ % kNameCount];
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(name.data()), 16);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16);
}

void BM_SymbolOfText4K(benchmark::State& state) {
    const std::string& text = Text4K();
    for (auto _ : state) {
        Symbol symbol(text.c_str());
        benchmark::DoNotOptimize(symbol);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}

void BM_Crc64Lowercase4K(benchmark::State& state) {
    const std::string& text = Text4K();
    for (auto _ : state) {
        uint64_t crc = CRC64Lowercase(0, text.data(), text.size());
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}

void BM_Crc64Buffer4K(benchmark::State& state) {
    const std::string& text = Text4K();
    for (auto _ : state) {
        uint64_t crc = CRC64(0, text.data(), text.size());
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}

void BM_ZlibCrc32Of4K(benchmark::State& state) {
    const std::string& text = Text4K();
    for (auto _ : state) {
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}

} // namespace

BENCHMARK(BM_SymbolOfName16);
BENCHMARK(BM_ZlibCrc32OfName16);
BENCHMARK(BM_SymbolOfText4K);
BENCHMARK(BM_Crc64Lowercase4K);
BENCHMARK(BM_Crc64Buffer4K);
BENCHMARK(BM_ZlibCrc32Of4K);
