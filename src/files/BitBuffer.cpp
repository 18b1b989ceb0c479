#include "files/BitBuffer.h"

#include "core/ByteOrder.h"
#include "core/memory/EngineHeap.h"

#include <bit>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr std::size_t kMaxSize = std::numeric_limits<std::size_t>::max();

inline uint64_t LowMask(uint32_t count) {
    return (uint64_t(1) << count) - 1;
}

} // namespace

bool WriteBitsToBytes(uint8_t* bytes, std::size_t byteCount, uint32_t value, std::size_t bitPosition, uint32_t count) {
    if (count > BitBuffer::kMaxValueBits || bytes == nullptr || bitPosition / 8 > byteCount)
        return false;
    const std::size_t bytesLeft = byteCount - bitPosition / 8;
    const std::size_t bitsLeft = bytesLeft > kMaxSize / 8 ? kMaxSize : bytesLeft * 8;
    if (bitPosition % 8 + count > bitsLeft)
        return false;

    // Each byte keeps its bits below the offset and takes the value's next bits from there up;
    // the value is masked, so bits above the count in the last byte become 0.
    uint32_t rest = uint32_t(value & LowMask(count));
    uint8_t* byte = bytes + bitPosition / 8;
    uint32_t offset = uint32_t(bitPosition % 8);
    uint32_t remaining = count;
    while (remaining > 0) {
        uint32_t placed = 8 - offset < remaining ? 8 - offset : remaining;
        *byte = uint8_t((*byte & ((1u << offset) - 1)) | (rest << offset));
        rest >>= placed;
        remaining -= placed;
        offset = 0;
        ++byte;
    }
    return true;
}

BitBuffer::~BitBuffer() {
    Release();
}

BitBuffer::BitBuffer(BitBuffer&& other) noexcept
    : mpData(std::exchange(other.mpData, nullptr)), mByteCapacity(std::exchange(other.mByteCapacity, 0)),
      mSize(std::exchange(other.mSize, 0)), mPosition(std::exchange(other.mPosition, 0)),
      mbOwnsData(std::exchange(other.mbOwnsData, false)), mbReadOnly(std::exchange(other.mbReadOnly, false)),
      mbFailed(std::exchange(other.mbFailed, false)) {}

BitBuffer& BitBuffer::operator=(BitBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        mpData = std::exchange(other.mpData, nullptr);
        mByteCapacity = std::exchange(other.mByteCapacity, 0);
        mSize = std::exchange(other.mSize, 0);
        mPosition = std::exchange(other.mPosition, 0);
        mbOwnsData = std::exchange(other.mbOwnsData, false);
        mbReadOnly = std::exchange(other.mbReadOnly, false);
        mbFailed = std::exchange(other.mbFailed, false);
    }
    return *this;
}

void BitBuffer::Release() {
    if (!mbOwnsData)
        return;
    EngineHeap::Free(mpData);
    mpData = nullptr;
    mByteCapacity = 0;
    mSize = 0;
    mPosition = 0;
    mbOwnsData = false;
    mbReadOnly = false;
    mbFailed = false;
}

void BitBuffer::SetBuffer(void* data, std::size_t byteCount) {
    Release();
    if (data == nullptr || byteCount > kMaxSize / 8)
        byteCount = 0;
    mpData = static_cast<uint8_t*>(data);
    mByteCapacity = byteCount;
    mSize = byteCount * 8;
    mbReadOnly = false;
    mbFailed = false;
}

void BitBuffer::SetBuffer(const void* data, std::size_t byteCount) {
    // The storage is never written through: every write checks mbReadOnly first.
    SetBuffer(const_cast<void*>(data), byteCount);
    mbReadOnly = true;
}

bool BitBuffer::Allocate(std::size_t bitCount) {
    Release();
    mpData = nullptr;
    mByteCapacity = 0;
    mSize = 0;
    mbReadOnly = false;
    mbFailed = false;

    std::size_t words = bitCount / 32 + (bitCount % 32 != 0 ? 1 : 0) + 1;
    if (words > kMaxSize / 4)
        return false;
    void* block = EngineHeap::Alloc(words * 4);
    if (block == nullptr)
        return false;
    std::memset(block, 0, words * 4);
    mpData = static_cast<uint8_t*>(block);
    mByteCapacity = words * 4;
    mSize = bitCount;
    mbOwnsData = true;
    return true;
}

bool BitBuffer::AllocateBytes(std::size_t byteCount) {
    if (byteCount > kMaxSize / 8) {
        Allocate(0);
        return false;
    }
    return Allocate(byteCount * 8);
}

bool BitBuffer::Fits(std::size_t bit, uint32_t count) const {
    return count <= kMaxValueBits && bit <= mSize && count <= mSize - bit;
}

uint32_t BitBuffer::Load(std::size_t bit, uint32_t count) const {
    const std::size_t first = bit / 8;
    const uint32_t shift = uint32_t(bit % 8);
    // Near the end of the storage only the bytes that hold the value may be touched.
    const uint64_t window =
        mByteCapacity - first >= 8 ? LoadLE64(mpData + first) : LoadLEBytes(mpData + first, (shift + count + 7) / 8);
    return uint32_t((window >> shift) & LowMask(count));
}

void BitBuffer::Advance(uint32_t count) {
    mPosition = count > kMaxSize - mPosition ? kMaxSize : mPosition + count;
}

uint32_t BitBuffer::PeekBits(std::size_t bit, uint32_t count) {
    if (count == 0)
        return 0;
    if (!Fits(bit, count)) {
        mbFailed = true;
        return 0;
    }
    return Load(bit, count);
}

uint32_t BitBuffer::ReadBits(uint32_t count) {
    uint32_t value = PeekBits(mPosition, count);
    Advance(count);
    return value;
}

float BitBuffer::ReadFloat() {
    return std::bit_cast<float>(ReadBits(32));
}

std::size_t BitBuffer::ReadBitFields(std::size_t startBit, uint32_t* values, const uint8_t* widths,
                                     std::size_t fieldCount) {
    std::size_t bit = startBit;
    for (std::size_t i = 0; i < fieldCount; ++i) {
        const uint32_t width = widths[i];
        if (width <= kMaxValueBits) {
            values[i] = PeekBits(bit, width);
        } else {
            values[i] = 0;
            mbFailed = true;
        }
        bit = width > kMaxSize - bit ? kMaxSize : bit + width;
    }
    return bit;
}

void BitBuffer::WriteBits(uint32_t value, uint32_t count) {
    if (mbReadOnly || !Fits(mPosition, count) || !WriteBitsToBytes(mpData, mByteCapacity, value, mPosition, count)) {
        if (count != 0)
            mbFailed = true;
    }
    Advance(count);
}

void BitBuffer::WriteFloat(float value) {
    WriteBits(std::bit_cast<uint32_t>(value), 32);
}

void BitBuffer::Append(BitBuffer& other) {
    if (&other == this || mbReadOnly || mPosition > mSize || other.mSize > mSize - mPosition) {
        mbFailed = true;
        return;
    }
    other.mPosition = 0;
    std::size_t remaining = other.mSize;
    while (remaining > 0) {
        const uint32_t count = remaining >= 32 ? 32 : uint32_t(remaining);
        WriteBits(other.ReadBits(count), count);
        remaining -= count;
    }
}
