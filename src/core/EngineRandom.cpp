#include "core/EngineRandom.h"

#include <atomic>

namespace {

std::atomic<std::uint32_t> gEngineRandomState{1};

std::uint32_t EngineRandomStep(std::uint32_t state) {
    return state * 214013u + 2531011u;
}

} // namespace

int EngineRandom::Next() {
    std::uint32_t state = gEngineRandomState.load(std::memory_order_relaxed);
    std::uint32_t next = EngineRandomStep(state);
    while (!gEngineRandomState.compare_exchange_weak(state, next, std::memory_order_relaxed))
        next = EngineRandomStep(state);
    return static_cast<int>((next >> 16) & kMax);
}

void EngineRandom::Seed(std::uint32_t seed) {
    gEngineRandomState.store(seed, std::memory_order_relaxed);
}
