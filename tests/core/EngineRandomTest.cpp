// The engine's generator: the C runtime's sequence and range, the same for every seed everywhere.
#include "core/EngineRandom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(EngineRandomTest, SeedOneGivesTheCRuntimeSequence) {
    EngineRandom::Seed(1);
    std::vector<int> drawn;
    for (int i = 0; i < 6; ++i)
        drawn.push_back(EngineRandom::Next());
    EXPECT_EQ(drawn, (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724}));
}

TEST(EngineRandomTest, DrawsStayWithinZeroToTheMaximumAndASeedRepeatsItsSequence) {
    EngineRandom::Seed(12345);
    std::vector<int> first;
    for (int i = 0; i < 1000; ++i) {
        first.push_back(EngineRandom::Next());
        ASSERT_GE(first.back(), 0);
        ASSERT_LE(first.back(), EngineRandom::kMax);
    }
    EngineRandom::Seed(12345);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(EngineRandom::Next(), first[static_cast<std::size_t>(i)]) << i;
}

} // namespace
