// The word list of word games: one membership test against lists of growing size (the 256
// buckets keep each set small), and the longest-word search over texts of growing length, which
// tests every (length, position) pair when nothing matches.
#include "services/WordDictionary.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Distinct words of three to six letters, from a counter written in base 26.
std::vector<String> MakeWords(int count) {
    std::vector<String> words;
    for (int i = 0; i < count; ++i) {
        std::string word;
        int n = i;
        do {
            word += static_cast<char>('a' + n % 26);
            n /= 26;
        } while (n > 0);
        while (word.size() < 3 + static_cast<std::size_t>(i % 4))
            word += 'q';
        words.emplace_back(word.c_str());
    }
    return words;
}

WordDictionary MakeDictionary(int count) {
    const std::string bytes = WordDictionary::MakeFile(MakeWords(count));
    WordDictionary dictionary;
    dictionary.ReadFrom(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), "bench.dic");
    return dictionary;
}

void BM_WordMatch(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const WordDictionary dictionary = MakeDictionary(count);
    std::vector<String> probes = MakeWords(count);
    for (String& probe : probes)
        probe.ToUpper();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dictionary.Match(probes[next]));
        next = (next + 1) % probes.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// Digits are never in a word: every candidate is tested and misses.
void BM_MatchSubStringMiss(benchmark::State& state) {
    const WordDictionary dictionary = MakeDictionary(10000);
    const String text(static_cast<std::size_t>(state.range(0)), '7');
    for (auto _ : state) {
        bool found = false;
        benchmark::DoNotOptimize(dictionary.MatchSubString(text, 3, &found));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_WordMatch)->Arg(1000)->Arg(10000);
BENCHMARK(BM_MatchSubStringMiss)->Arg(8)->Arg(32);
BENCHMARK_MAIN();
