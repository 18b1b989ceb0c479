#pragma once

// Little-endian values read from a span of bytes of outside data: a position and an end,
// nothing more. Values are built from their bytes (ByteOrder.h), never copied as structs.
//
// A read that does not fit what remains reads nothing: the position stays, the value is zero
// (a copy is filled with zeros, a view is empty) and the reader is failed. Failure is sticky:
// every later read is a failed one too, so a reader can go through a whole record and be
// checked once at its end. The reader never logs; the caller, which knows what it was reading,
// gives the one line, with GetSourceName and GetSourceOffset for where.
//
// Sizes are checked as count <= remaining, never as position + count, so no value read from
// the data can wrap a check. ReadSection gives a reader bounded to a size-prefixed section, so
// one section cannot read into the next.
//
// The bytes and the source name must outlive the reader. A reader is a value: copies read on
// their own. Not for sharing between threads.

#include "core/ByteOrder.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

class SpanReader {
public:
    SpanReader() = default;
    // sourceOffset: where the bytes lie in the whole source (a file read in part), for messages.
    SpanReader(const std::uint8_t* data, std::size_t size, std::string_view sourceName = {},
               std::uint64_t sourceOffset = 0)
        : mpData(data), mSize(data != nullptr ? size : 0), mSourceName(sourceName), mSourceOffset(sourceOffset) {}
    explicit SpanReader(std::span<const std::uint8_t> bytes, std::string_view sourceName = {},
                        std::uint64_t sourceOffset = 0)
        : SpanReader(bytes.data(), bytes.size(), sourceName, sourceOffset) {}

    std::size_t GetPosition() const { return mPosition; }
    std::size_t GetSize() const { return mSize; }
    std::size_t GetRemaining() const { return mSize - mPosition; }
    bool IsFailed() const { return mbFailed; }
    std::string_view GetSourceName() const { return mSourceName; }
    // Where the next read starts in the whole source.
    std::uint64_t GetSourceOffset() const { return mSourceOffset + mPosition; }

    // Whether count bytes can still be read.
    bool CanRead(std::size_t count) const { return !mbFailed && count <= GetRemaining(); }
    // Whether count records of recordSize bytes each can still be read, for checking a count
    // from the data before anything is allocated for it.
    bool CanHold(std::uint64_t count, std::size_t recordSize) const {
        if (mbFailed)
            return false;
        if (recordSize == 0)
            return true;
        return count <= GetRemaining() / recordSize;
    }

    // Marks the reader failed, for a value that reads but cannot be right.
    void Fail() { mbFailed = true; }

    std::uint8_t ReadU8() { return Read<std::uint8_t>(); }
    std::uint16_t ReadU16() { return Read<std::uint16_t>(); }
    std::uint32_t ReadU32() { return Read<std::uint32_t>(); }
    std::uint64_t ReadU64() { return Read<std::uint64_t>(); }
    std::int32_t ReadI32() { return static_cast<std::int32_t>(ReadU32()); }
    // An IEEE single from its four bytes.
    float ReadF32() { return std::bit_cast<float>(ReadU32()); }

    template <class T> T Read() {
        const std::uint8_t* bytes = nullptr;
        return Take(sizeof(T), &bytes) ? LoadLE<T>(bytes) : T{0};
    }

    // Copies count bytes; zeros when they are not there.
    bool ReadBytes(void* out, std::size_t count) {
        const std::uint8_t* bytes = nullptr;
        if (!Take(count, &bytes)) {
            if (count != 0)
                std::memset(out, 0, count);
            return false;
        }
        if (count != 0)
            std::memcpy(out, bytes, count);
        return true;
    }

    // A view of the next count bytes, valid as long as the bytes; empty when they are not there.
    std::span<const std::uint8_t> ReadSpan(std::size_t count) {
        const std::uint8_t* bytes = nullptr;
        return Take(count, &bytes) ? std::span<const std::uint8_t>(bytes, count) : std::span<const std::uint8_t>();
    }
    std::string_view ReadText(std::size_t count) {
        const std::uint8_t* bytes = nullptr;
        return Take(count, &bytes) ? std::string_view(reinterpret_cast<const char*>(bytes), count) : std::string_view();
    }

    bool Skip(std::size_t count) {
        const std::uint8_t* bytes = nullptr;
        return Take(count, &bytes);
    }

    // Moves to a position of the span (its end included).
    bool Seek(std::size_t position) {
        if (mbFailed || position > mSize) {
            mbFailed = true;
            return false;
        }
        mPosition = position;
        return true;
    }

    // A reader over the next count bytes, with this reader's source name, and this one moves
    // past them. When they are not there, the section is empty and failed, and so is this one.
    SpanReader ReadSection(std::size_t count) {
        const std::uint64_t sourceOffset = GetSourceOffset();
        const std::uint8_t* bytes = nullptr;
        if (!Take(count, &bytes)) {
            SpanReader section(nullptr, 0, mSourceName, sourceOffset);
            section.mbFailed = true;
            return section;
        }
        return SpanReader(bytes, count, mSourceName, sourceOffset);
    }

    // A reader over count bytes at a position of the span, leaving this one where it is. When
    // they are not there the section is empty and failed; this one is not.
    SpanReader SectionAt(std::size_t position, std::size_t count) const {
        if (mbFailed || position > mSize || count > mSize - position) {
            SpanReader section(nullptr, 0, mSourceName, mSourceOffset + (position <= mSize ? position : mSize));
            section.mbFailed = true;
            return section;
        }
        return SpanReader(mpData + position, count, mSourceName, mSourceOffset + position);
    }

private:
    // The next count bytes, moving past them; false (and failed) when they are not there.
    bool Take(std::size_t count, const std::uint8_t** bytes) {
        if (mbFailed || count > GetRemaining()) {
            mbFailed = true;
            return false;
        }
        *bytes = mpData + mPosition;
        mPosition += count;
        return true;
    }

    const std::uint8_t* mpData = nullptr;
    std::size_t mSize = 0;
    std::size_t mPosition = 0;
    std::string_view mSourceName;
    std::uint64_t mSourceOffset = 0;
    bool mbFailed = false;
};
