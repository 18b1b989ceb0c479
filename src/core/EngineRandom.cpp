#include "core/EngineRandom.h"

#include <atomic>
#include <cstdint>

namespace {

std::atomic<std::uint32_t> gRandomState{1};

} // namespace

extern "C" int EngineRand(void) {
    std::uint32_t state = gRandomState.load(std::memory_order_relaxed);
    std::uint32_t next = 0;
    do {
        next = state * 214013u + 2531011u;
    } while (!gRandomState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

extern "C" void EngineSrand(unsigned int seed) {
    gRandomState.store(seed, std::memory_order_relaxed);
}
