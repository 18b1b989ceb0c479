// The engine's random generator: its sequence, its seed, and draws from several threads.
#include "core/EngineRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

class EngineRandomTest : public testing::Test {
protected:
    ~EngineRandomTest() override { EngineSrand(1); }

    // The sequence from the seed, computed apart from the generator.
    static std::vector<int> Expected(unsigned int seed, int count) {
        std::vector<int> draws;
        std::uint32_t state = seed;
        for (int i = 0; i < count; ++i) {
            state = state * 214013u + 2531011u;
            draws.push_back(static_cast<int>((state >> 16) & 0x7FFFu));
        }
        return draws;
    }
    static std::vector<int> Draw(int count) {
        std::vector<int> draws;
        for (int i = 0; i < count; ++i)
            draws.push_back(EngineRand());
        return draws;
    }
};

TEST_F(EngineRandomTest, SeedOneGivesTheRuntimeLibrarySequence) {
    EngineSrand(1);
    EXPECT_EQ(Draw(6), (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724}));
}

TEST_F(EngineRandomTest, EverySeedReplaysItsSequenceWithinTheRange) {
    for (unsigned int seed : {0u, 5u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        EngineSrand(seed);
        const std::vector<int> draws = Draw(1000);
        EXPECT_EQ(draws, Expected(seed, 1000));
        EXPECT_GE(*std::min_element(draws.begin(), draws.end()), 0);
        EXPECT_LE(*std::max_element(draws.begin(), draws.end()), kEngineRandMax);
    }
}

TEST_F(EngineRandomTest, ConcurrentDrawsShareOutOneSequenceWithoutLosingAStep) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 5000;
    EngineSrand(7);
    std::vector<std::vector<int>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&drawn, t] { drawn[t] = Draw(kPerThread); });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<int> all;
    for (const std::vector<int>& part : drawn)
        all.insert(all.end(), part.begin(), part.end());
    std::vector<int> expected = Expected(7, kThreads * kPerThread);
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
    // The state moved exactly once per draw.
    EXPECT_EQ(EngineRand(), Expected(7, kThreads * kPerThread + 1).back());
}

} // namespace
