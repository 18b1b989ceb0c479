// Blowfish throughput over 1 MB beside memcpy of the same size and beside OpenSSL's Blowfish
// (its block routine through the ECB call, which loads and stores the words as ours does), with
// the ratio ours / OpenSSL's; and the cost of keying. Before timing, both ciphers encipher the
// same block under the same key in the standard subkey order and must agree, so the two do the
// same work.
#include "BenchRatio.h"
#include "files/Blowfish.h"

// The low-level Blowfish calls are kept by OpenSSL 3 for compatibility only.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kBytes = 1 << 20;

std::vector<uint8_t> RandomMegabyte() {
    std::mt19937 random(1);
    std::vector<uint8_t> bytes(kBytes);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

void BM_BlowfishDecrypt1MB(benchmark::State& state) {
    std::vector<uint8_t> buffer = RandomMegabyte();
    Blowfish cipher;
    cipher.InitDefaultKey();
    for (auto _ : state) {
        cipher.Decrypt(buffer.data(), buffer.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void BM_BlowfishEncrypt1MB(benchmark::State& state) {
    std::vector<uint8_t> buffer = RandomMegabyte();
    Blowfish cipher;
    cipher.InitDefaultKey();
    for (auto _ : state) {
        cipher.Encrypt(buffer.data(), buffer.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void BM_Memcpy1MB(benchmark::State& state) {
    const std::vector<uint8_t> source = RandomMegabyte();
    std::vector<uint8_t> destination(kBytes);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

// What every re-keying costs: the kept keyed tables copied.
void BM_BlowfishInitDefaultKey(benchmark::State& state) {
    Blowfish cipher;
    for (auto _ : state) {
        cipher.InitDefaultKey();
        benchmark::DoNotOptimize(&cipher);
    }
}

// The full key schedule (521 encipherments) that the kept tables save.
void BM_BlowfishKeySchedule(benchmark::State& state) {
    const uint8_t key[] = "a fifty-five byte key is what the engine uses by default";
    Blowfish cipher;
    for (auto _ : state) {
        cipher.InitKey(key, 55);
        benchmark::DoNotOptimize(&cipher);
    }
}

constexpr uint8_t kPeerKey[] = "a fifty-five byte key is what the engine uses by default";

// OpenSSL's block words are big-endian, ours little-endian: the same block reads reversed.
void SwapWords(uint8_t* block) {
    std::swap(block[0], block[3]);
    std::swap(block[1], block[2]);
    std::swap(block[4], block[7]);
    std::swap(block[5], block[6]);
}

bool CiphersAgree() {
    Blowfish ours;
    ours.InitKey(kPeerKey, 55, Blowfish::kStandardSubkeyOrder);
    BF_KEY theirs;
    BF_set_key(&theirs, 55, kPeerKey);
    uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t swapped[8];
    std::memcpy(swapped, block, 8);
    SwapWords(swapped);
    ours.Encrypt(block, 8);
    uint8_t out[8];
    BF_ecb_encrypt(swapped, out, &theirs, BF_ENCRYPT);
    SwapWords(out);
    return std::memcmp(block, out, 8) == 0;
}

void RunOpenSslBlowfish(benchmark::State& state, int direction) {
    if (!CiphersAgree()) {
        state.SkipWithError("the two ciphers disagree on a block");
        return;
    }
    std::vector<uint8_t> buffer = RandomMegabyte();
    BF_KEY key;
    BF_set_key(&key, 55, kPeerKey);
    for (auto _ : state) {
        for (std::size_t at = 0; at < kBytes; at += 8)
            BF_ecb_encrypt(buffer.data() + at, buffer.data() + at, &key, direction);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void BM_OpenSslBlowfishDecrypt1MB(benchmark::State& state) {
    RunOpenSslBlowfish(state, BF_DECRYPT);
}

void BM_OpenSslBlowfishEncrypt1MB(benchmark::State& state) {
    RunOpenSslBlowfish(state, BF_ENCRYPT);
}

} // namespace

BENCHMARK(BM_BlowfishDecrypt1MB);
BENCHMARK(BM_OpenSslBlowfishDecrypt1MB);
BENCHMARK(BM_OpenSslBlowfishEncrypt1MB);
BENCHMARK(BM_BlowfishEncrypt1MB);
BENCHMARK(BM_Memcpy1MB);
BENCHMARK(BM_BlowfishInitDefaultKey);
BENCHMARK(BM_BlowfishKeySchedule);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_BlowfishDecrypt1MB", "BM_OpenSslBlowfishDecrypt1MB"},
                                 {"BM_BlowfishEncrypt1MB", "BM_OpenSslBlowfishEncrypt1MB"}});
}
