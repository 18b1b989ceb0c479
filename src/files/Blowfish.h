#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>

// The engine's block cipher: Blowfish (64-bit blocks, 16 rounds, key-dependent S-boxes) used
// block by block with no chaining. Bytes 0..3 of a block are the left word and bytes 4..7 the
// right word, both little-endian. The bulk routines apply the subkeys P1..P4 in a configurable
// order (the engine's own by default); the key schedule always uses the standard order.
// There is no integrity check: a wrong key or order deciphers to garbage without an error.
//
// A context has no lock: use it from one thread at a time. The shared settings (default key
// and subkey order) may be read and changed from any thread.
class Blowfish {
public:
    static constexpr std::size_t kBlockBytes = 8;
    static constexpr std::size_t kMaxKeyBytes = 56;

    // The subkeys the bulk routines apply in rounds 2 to 5, as indices into P: a permutation
    // of 1, 2, 3, 4. The engine's order is a file-format value: every writer and reader of the
    // engine's enciphered data must use the same one.
    using SubkeyOrder = std::array<uint8_t, 4>;
    static constexpr SubkeyOrder kStandardSubkeyOrder{1, 2, 3, 4};
    static constexpr SubkeyOrder kEngineSubkeyOrder{4, 1, 3, 2};

    // Key bytes. Inserting one into a stream writes its length only, never the bytes, so a key
    // cannot reach a log or a test failure message by accident.
    struct Key {
        std::array<uint8_t, kMaxKeyBytes> mBytes{};
        std::size_t mLength = 0;

        bool operator==(const Key& other) const;
    };

    // A new context has no key: Encrypt and Decrypt leave buffers untouched until one of the
    // Init calls has run.
    Blowfish() = default;

    // Keys the context with the default key setting and takes the subkey-order setting. Cheap
    // after the first call with a given key: the keyed tables are kept until the key changes.
    void InitDefaultKey();

    // Loads the initial tables (the fractional hexadecimal digits of pi) and runs the standard
    // key schedule over exactly length bytes, cycling through them; a length of 0 keeps the
    // initial tables. As in the standard cipher, keys longer than kMaxKeyBytes are taken (their
    // first 72 bytes count). An order that is not a permutation of 1..4 leaves the context
    // without a key.
    void InitKey(const uint8_t* key, std::size_t length, const SubkeyOrder& order = kEngineSubkeyOrder);

    // Enciphers (deciphers) length bytes in place, 8 at a time. A length that is not a multiple
    // of 8, a null buffer or a context without a key leaves the buffer unchanged; callers with
    // data of any length pass it rounded down to a multiple of 8, leaving the tail plain.
    void Encrypt(void* buffer, std::size_t length) const;
    void Decrypt(void* buffer, std::size_t length) const;

    bool IsKeyed() const { return mbKeyed; }
    const SubkeyOrder& GetOrder() const { return mOrder; }

    // The default key setting: 55 bytes of the engine's own unless set otherwise. The key is
    // schedule input up to its first zero byte, so a setting never holds one.
    static Key GetDefaultKey();
    // False, with the setting unchanged, for an empty key, one longer than kMaxKeyBytes or one
    // holding a zero byte.
    static bool SetDefaultKey(const uint8_t* key, std::size_t length);
    static void ResetDefaultKey();

    // The subkey-order setting that InitDefaultKey gives contexts (kEngineSubkeyOrder unless
    // set otherwise). Contexts keyed earlier keep the order they were keyed with.
    static SubkeyOrder GetSubkeyOrder();
    // False, with the setting unchanged, when the order is not a permutation of 1..4.
    static bool SetSubkeyOrder(const SubkeyOrder& order);
    static void ResetSubkeyOrder();

    static bool IsValidOrder(const SubkeyOrder& order);

private:
    void Transform(const uint32_t* keys, void* buffer, std::size_t length) const;
    void RunKeySchedule(const uint8_t* key, std::size_t length);
    void SetOrder(const SubkeyOrder& order);

    uint32_t mP[18];
    uint32_t mS[4][256];
    // The 16 round subkeys then the two whitening subkeys (right word, left word) of each
    // direction, taken from P in the bulk order when the context is keyed.
    uint32_t mEncryptKeys[18];
    uint32_t mDecryptKeys[18];
    SubkeyOrder mOrder = kEngineSubkeyOrder;
    bool mbKeyed = false;
};

std::ostream& operator<<(std::ostream& out, const Blowfish::Key& key);
