#pragma once

#include <cstddef>
#include <cstdint>

// A stream of bits over a block of bytes. Bit n is bit (n mod 8) of byte n / 8, which is bit
// (n mod 32) of the little-endian 32-bit word n / 32: bits run from the least significant bit
// of each byte, in byte order. Values are 0 to 32 bits wide.
//
// Every read and write is checked against the size. A value that does not lie wholly inside
// the size reads as 0 (a write writes nothing) and sets a failure that stays until
// ClearFailure, SetBuffer or Allocate. Positions still advance, so a decoder may run to the end
// of its record and test HasFailed once. Nothing here logs: callers know what was being read.
class BitBuffer {
public:
    static constexpr uint32_t kMaxValueBits = 32;

    BitBuffer() = default;
    // Frees owned storage.
    ~BitBuffer();
    BitBuffer(const BitBuffer&) = delete;
    BitBuffer& operator=(const BitBuffer&) = delete;
    BitBuffer(BitBuffer&& other) noexcept;
    BitBuffer& operator=(BitBuffer&& other) noexcept;

    // Releases owned storage, then uses byteCount bytes at data (not owned; they must outlive
    // their use here) as byteCount * 8 bits. The position is kept, except that releasing owned
    // storage resets it to 0. The const form is read-only: every write to it fails.
    void SetBuffer(void* data, std::size_t byteCount);
    void SetBuffer(const void* data, std::size_t byteCount);

    // Releases owned storage, then owns zeroed storage for bitCount bits from the engine heap
    // (rounded up to whole 32-bit words, plus one word, so GetData can be handed to readers
    // that fetch the word after the last bit). The position is kept as for SetBuffer. False,
    // with an empty buffer, when the storage cannot be had.
    bool Allocate(std::size_t bitCount);
    bool AllocateBytes(std::size_t byteCount);

    void SetPosition(std::size_t bit) { mPosition = bit; }
    std::size_t GetPosition() const { return mPosition; }
    // Number of valid bits.
    std::size_t GetSize() const { return mSize; }
    const uint8_t* GetData() const { return mpData; }
    bool OwnsData() const { return mbOwnsData; }

    bool HasFailed() const { return mbFailed; }
    void ClearFailure() { mbFailed = false; }
    // For decoders that find the bits themselves wrong.
    void MarkFailed() { mbFailed = true; }

    // The count bits (0 to 32) from bit, bit 0 of the result being the first; the position is
    // neither used nor changed. A count of 0 gives 0.
    uint32_t PeekBits(std::size_t bit, uint32_t count);
    // PeekBits at the position, then the position moves past the count bits.
    uint32_t ReadBits(uint32_t count);
    // The 32 bits at the position as the bit pattern of a float; the position moves by 32.
    float ReadFloat();
    // Reads fieldCount fields one after another from startBit, field i being widths[i] bits
    // wide, into values[i]. A width of 0 gives 0 and consumes nothing; a width over 32 fails
    // and gives 0. Returns the bit after the last field. The position is neither used nor
    // changed.
    std::size_t ReadBitFields(std::size_t startBit, uint32_t* values, const uint8_t* widths, std::size_t fieldCount);

    // Writes the low count bits (0 to 32) of value at the position; the position moves by
    // count. Whole bytes are written: bits of the last byte above the value become 0, so
    // values are written in increasing position order.
    void WriteBits(uint32_t value, uint32_t count);
    void WriteFloat(float value);

    // Copies all of other's bits to this buffer at the position, advancing both positions
    // (other's from 0). Fails, writing nothing, when they do not fit or other is this buffer.
    void Append(BitBuffer& other);

private:
    void Release();
    bool Fits(std::size_t bit, uint32_t count) const;
    uint32_t Load(std::size_t bit, uint32_t count) const;
    void Advance(uint32_t count);

    uint8_t* mpData = nullptr;
    // Bytes that may be read at mpData, at least (mSize + 7) / 8.
    std::size_t mByteCapacity = 0;
    std::size_t mSize = 0;
    std::size_t mPosition = 0;
    bool mbOwnsData = false;
    bool mbReadOnly = false;
    bool mbFailed = false;
};

// Writes the low count bits (0 to 32) of value into bytes at bitPosition, byte by byte as
// BitBuffer::WriteBits does. False, writing nothing, when the bits do not lie inside the
// byteCount bytes or count is over 32.
bool WriteBitsToBytes(uint8_t* bytes, std::size_t byteCount, uint32_t value, std::size_t bitPosition, uint32_t count);
