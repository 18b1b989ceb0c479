// Blowfish throughput over 1 MB beside memcpy of the same size, beside OpenSSL's Blowfish (its
// block routine through the ECB call, which loads and stores the words as ours does) and beside
// our own earlier bulk routine (four blocks interleaved in arrays), with the ratios; and the cost
// of keying. Before timing, each peer and ours encipher the same data under the same key in the
// standard subkey order and must agree, so they do the same work.
#include "BenchRatio.h"
#include "core/ByteOrder.h"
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

// Our bulk routine as it was before the blocks went eight at a time, copied here as the peer the
// interleave is measured against: four lanes in arrays, built as the library built it then.
namespace prior {

inline uint32_t F(const uint32_t (&s)[4][256], uint32_t x) {
    return ((s[0][x >> 24] + s[1][(x >> 16) & 0xFF]) ^ s[2][(x >> 8) & 0xFF]) + s[3][x & 0xFF];
}

inline void Encipher(const uint32_t (&s)[4][256], const uint32_t* keys, uint32_t& left, uint32_t& right) {
    uint32_t a = left;
    uint32_t b = right;
    for (int i = 0; i < 16; i += 2) {
        a ^= keys[i];
        b ^= F(s, a);
        b ^= keys[i + 1];
        a ^= F(s, b);
    }
    left = b ^ keys[17];
    right = a ^ keys[16];
}

constexpr int kLanes = 4;

__attribute__((optimize("no-tree-vectorize"))) inline void EncipherLanes(const uint32_t (&s)[4][256],
                                                                         const uint32_t* keys, uint8_t* blocks) {
    uint32_t a[kLanes];
    uint32_t b[kLanes];
    for (int j = 0; j < kLanes; ++j) {
        a[j] = LoadLE32(blocks + 8 * j);
        b[j] = LoadLE32(blocks + 8 * j + 4);
    }
    for (int i = 0; i < 16; i += 2) {
        for (int j = 0; j < kLanes; ++j) {
            a[j] ^= keys[i];
            b[j] ^= F(s, a[j]);
        }
        for (int j = 0; j < kLanes; ++j) {
            b[j] ^= keys[i + 1];
            a[j] ^= F(s, b[j]);
        }
    }
    for (int j = 0; j < kLanes; ++j) {
        StoreLE32(blocks + 8 * j, b[j] ^ keys[17]);
        StoreLE32(blocks + 8 * j + 4, a[j] ^ keys[16]);
    }
}

// The tables of a key in the standard subkey order, taken from OpenSSL's schedule (the same as
// ours: CiphersAgree), and the round keys of both directions.
struct Cipher {
    uint32_t mS[4][256];
    uint32_t mEncryptKeys[18];
    uint32_t mDecryptKeys[18];

    explicit Cipher(const BF_KEY& key) {
        for (int box = 0; box < 4; ++box) {
            for (int i = 0; i < 256; ++i)
                mS[box][i] = key.S[box * 256 + i];
        }
        for (int i = 0; i < 18; ++i)
            mEncryptKeys[i] = key.P[i];
        mDecryptKeys[0] = mEncryptKeys[17];
        mDecryptKeys[1] = mEncryptKeys[16];
        for (int i = 2; i < 16; ++i)
            mDecryptKeys[i] = mEncryptKeys[17 - i];
        mDecryptKeys[16] = mEncryptKeys[1];
        mDecryptKeys[17] = mEncryptKeys[0];
    }

    void Transform(const uint32_t* keys, void* buffer, std::size_t length) const {
        if (buffer == nullptr || length % Blowfish::kBlockBytes != 0)
            return;
        auto* bytes = static_cast<uint8_t*>(buffer);
        std::size_t offset = 0;
        for (; offset + kLanes * Blowfish::kBlockBytes <= length; offset += kLanes * Blowfish::kBlockBytes)
            EncipherLanes(mS, keys, bytes + offset);
        for (; offset < length; offset += Blowfish::kBlockBytes) {
            uint8_t* block = bytes + offset;
            uint32_t left = LoadLE32(block);
            uint32_t right = LoadLE32(block + 4);
            Encipher(mS, keys, left, right);
            StoreLE32(block, left);
            StoreLE32(block + 4, right);
        }
    }
};

} // namespace prior

// Ours and the earlier routine give the same bytes both ways over a megabyte and a ragged tail.
bool PriorAgrees() {
    Blowfish ours;
    ours.InitKey(kPeerKey, 55, Blowfish::kStandardSubkeyOrder);
    BF_KEY key;
    BF_set_key(&key, 55, kPeerKey);
    const prior::Cipher theirs(key);
    std::vector<uint8_t> mine = RandomMegabyte();
    mine.resize(kBytes - 5 * Blowfish::kBlockBytes);
    std::vector<uint8_t> earlier = mine;
    ours.Encrypt(mine.data(), mine.size());
    theirs.Transform(theirs.mEncryptKeys, earlier.data(), earlier.size());
    if (mine != earlier)
        return false;
    ours.Decrypt(mine.data(), mine.size());
    theirs.Transform(theirs.mDecryptKeys, earlier.data(), earlier.size());
    return mine == earlier;
}

void RunPriorBlowfish(benchmark::State& state, bool encrypt) {
    if (!PriorAgrees()) {
        state.SkipWithError("the earlier routine and ours disagree");
        return;
    }
    std::vector<uint8_t> buffer = RandomMegabyte();
    BF_KEY key;
    BF_set_key(&key, 55, kPeerKey);
    const prior::Cipher cipher(key);
    const uint32_t* keys = encrypt ? cipher.mEncryptKeys : cipher.mDecryptKeys;
    for (auto _ : state) {
        cipher.Transform(keys, buffer.data(), buffer.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void BM_PriorBlowfishDecrypt1MB(benchmark::State& state) {
    RunPriorBlowfish(state, false);
}

void BM_PriorBlowfishEncrypt1MB(benchmark::State& state) {
    RunPriorBlowfish(state, true);
}

} // namespace

BENCHMARK(BM_BlowfishDecrypt1MB);
BENCHMARK(BM_PriorBlowfishDecrypt1MB);
BENCHMARK(BM_PriorBlowfishEncrypt1MB);
BENCHMARK(BM_OpenSslBlowfishDecrypt1MB);
BENCHMARK(BM_OpenSslBlowfishEncrypt1MB);
BENCHMARK(BM_BlowfishEncrypt1MB);
BENCHMARK(BM_Memcpy1MB);
BENCHMARK(BM_BlowfishInitDefaultKey);
BENCHMARK(BM_BlowfishKeySchedule);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_BlowfishDecrypt1MB", "BM_OpenSslBlowfishDecrypt1MB"},
                                 {"BM_BlowfishEncrypt1MB", "BM_OpenSslBlowfishEncrypt1MB"},
                                 {"BM_BlowfishDecrypt1MB", "BM_PriorBlowfishDecrypt1MB"},
                                 {"BM_BlowfishEncrypt1MB", "BM_PriorBlowfishEncrypt1MB"}});
}
