// Engine strings made and dropped on 1 and 8 threads against std::string of the same length.
// Rates are per wall-clock second over all threads, so more threads should never lower them, and
// per second of the process's CPU time, which another program on the machine hardly moves.
// Then mixed sizes: each thread keeps a ring of live strings of 16 to 496 bytes and replaces one
// per iteration, so the blocks it frees are seldom of the size it asks for next.
// Then hand-offs: threads in pairs, each making 64-byte blocks and passing them to its partner,
// which releases them, so most blocks are released on a thread that did not make them.
#include "PeerRatio.h"
#include "core/String.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kLength = 64;

void BM_EngineString(benchmark::State& state) {
    for (auto _ : state) {
        String text(kLength, 'x');
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_StdString(benchmark::State& state) {
    for (auto _ : state) {
        std::string text(kLength, 'x');
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
}

constexpr std::size_t kRing = 256;

// The lengths every thread asks for in turn: 16 to 496, spread by a fixed generator.
const std::array<std::size_t, 1024>& MixedLengths() {
    static const std::array<std::size_t, 1024> lengths = [] {
        std::array<std::size_t, 1024> values{};
        std::uint32_t x = 12345;
        for (std::size_t& value : values) {
            x = x * 1664525u + 1013904223u;
            value = 16 + (x >> 8) % 481;
        }
        return values;
    }();
    return lengths;
}

template <class Text> void MixedStrings(benchmark::State& state) {
    const auto& lengths = MixedLengths();
    std::array<Text, kRing> ring;
    std::size_t i = static_cast<std::size_t>(state.thread_index()) * 131;
    for (auto _ : state) {
        Text& slot = ring[i % kRing];
        slot = Text(lengths[i % lengths.size()], 'x');
        benchmark::DoNotOptimize(slot.data());
        i += 7;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_EngineStringMixed(benchmark::State& state) {
    MixedStrings<String>(state);
}

void BM_StdStringMixed(benchmark::State& state) {
    MixedStrings<std::string>(state);
}

constexpr int kMailboxSlots = 64;
constexpr int kMaxThreads = 8;

// One mailbox per thread, each slot on a line of its own; a sender puts a block in a slot of its
// partner's box and the partner takes it out.
struct alignas(64) MailboxSlot {
    std::atomic<char*> mpBlock{nullptr};
};
MailboxSlot gMailboxes[kMaxThreads][kMailboxSlots];

template <class Allocator> void HandOff(benchmark::State& state) {
    Allocator allocator;
    const int self = state.thread_index();
    const int partner = self ^ 1;
    MailboxSlot* inbox = gMailboxes[self];
    MailboxSlot* outbox = gMailboxes[partner < state.threads() ? partner : self];
    int slot = 0;
    for (auto _ : state) {
        char* block = allocator.allocate(kLength);
        std::memset(block, 'x', kLength);
        // A block the partner has not taken yet is released here instead.
        if (char* untaken = outbox[slot].mpBlock.exchange(block, std::memory_order_acq_rel))
            allocator.deallocate(untaken, kLength);
        if (char* received = inbox[slot].mpBlock.exchange(nullptr, std::memory_order_acq_rel)) {
            benchmark::DoNotOptimize(received[kLength - 1]);
            allocator.deallocate(received, kLength);
        }
        slot = (slot + 1) % kMailboxSlots;
    }
    state.SetItemsProcessed(state.iterations());
    // Every thread has left the loop here (a run's threads stop together): one empties every box.
    if (self == 0) {
        for (auto& box : gMailboxes)
            for (MailboxSlot& leftover : box)
                if (char* block = leftover.mpBlock.exchange(nullptr))
                    allocator.deallocate(block, kLength);
    }
}

void BM_EngineStringHandOff(benchmark::State& state) {
    HandOff<StdAllocator<char>>(state);
}

void BM_StdStringHandOff(benchmark::State& state) {
    HandOff<std::allocator<char>>(state);
}

} // namespace

BENCHMARK(BM_EngineStringMixed)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_StdStringMixed)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_EngineString)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_StdString)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->MeasureProcessCPUTime()->UseRealTime();
// Last, so the blocks it leaves in the threads' caches do not change the rows above.
BENCHMARK(BM_EngineStringHandOff)->Threads(2)->Threads(8)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_StdStringHandOff)->Threads(2)->Threads(8)->MeasureProcessCPUTime()->UseRealTime();

int main(int argc, char** argv) {
    return peer_ratio::Main(
        argc, argv,
        {{"BM_EngineString/real_time/threads:1", "BM_StdString/real_time/threads:1"},
         {"BM_EngineString/real_time/threads:2", "BM_StdString/real_time/threads:2"},
         {"BM_EngineString/real_time/threads:4", "BM_StdString/real_time/threads:4"},
         {"BM_EngineString/real_time/threads:8", "BM_StdString/real_time/threads:8"},
         {"BM_EngineStringMixed/real_time/threads:1", "BM_StdStringMixed/real_time/threads:1"},
         {"BM_EngineStringMixed/real_time/threads:2", "BM_StdStringMixed/real_time/threads:2"},
         {"BM_EngineStringMixed/real_time/threads:4", "BM_StdStringMixed/real_time/threads:4"},
         {"BM_EngineStringMixed/real_time/threads:8", "BM_StdStringMixed/real_time/threads:8"},
         {"BM_EngineStringMixed/real_time/threads:8", "BM_EngineStringMixed/real_time/threads:1"},
         {"BM_EngineStringHandOff/real_time/threads:2", "BM_StdStringHandOff/real_time/threads:2"},
         {"BM_EngineStringHandOff/real_time/threads:8", "BM_StdStringHandOff/real_time/threads:8"}});
}
