#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "platform/RenderBackend.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The kinds of vertex stream a mesh file holds; each compressed kind has its own block form
// (CompressedStreams.h), eVertexStreamRaw has none.
enum Z4VertexStreamKind : int {
    eVertexStreamPosition,
    eVertexStreamNormal, // normals and tangents
    eVertexStreamBlendWeights,
    eVertexStreamTexCoords,
    eVertexStreamRaw,
};

// The device's copy of a buffer's bytes: made when first drawn, made again when the bytes
// changed (their size or a hash of them: writers fill the bytes directly) or the device was
// made anew. A copy of a buffer starts without one; the copy is released with the buffer.
// Main thread only.
class Z4DeviceBuffer {
public:
    Z4DeviceBuffer() = default;
    Z4DeviceBuffer(const Z4DeviceBuffer&) {}
    Z4DeviceBuffer& operator=(const Z4DeviceBuffer&) {
        Release();
        return *this;
    }
    ~Z4DeviceBuffer() { Release(); }

    // The device buffer holding bytes; 0 without a device or bytes.
    RenderBufferId Sync(const std::vector<std::uint8_t>& bytes);
    void Release();

private:
    RenderBackend* mpBackend = nullptr;
    RenderBufferId mId = 0;
    std::uint32_t mLife = 0;
    std::size_t mSize = 0;
    std::size_t mHash = 0;
};

// A vertex buffer: mNumVerts vertices of mVertSize bytes. The headless device keeps the data in
// memory; a buffer is at most kMaxBytes. Stored members: "mNumVerts", "mVertSize", "mType",
// "mFlags" (kFlagCompressed: the stream is compressed in the file), by the default walk.
// Main thread only.
class Z4VertexBuffer {
public:
    static constexpr std::int32_t kFlagCompressed = 0x1;
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 28;
    static constexpr int kAttributeSlots = 12;

    struct Attribute {
        std::int32_t mReserved = 0;
        std::int32_t mComponents = 0;
        std::int32_t mComponentType = 0; // 1 float, 3 unsigned byte
    };

    // Drops the old data, keeps the values and makes the data (usage 0 static, 1 dynamic);
    // false (and an empty buffer) for a negative count or size or more than kMaxBytes.
    bool Create(std::int32_t count, std::int32_t vertexSize, std::int32_t kind, std::int32_t usage);
    // True when locked or empty; a dynamic buffer is made anew (discarded) when locked for
    // writing.
    bool Lock(bool readOnly);
    void Unlock();
    std::uint8_t* GetData() { return mData.data(); }
    std::size_t GetByteSize() const { return mData.size(); }
    // False for a slot outside 0 .. 11 or another component type.
    bool SetAttribute(int slot, std::int32_t reserved, std::int32_t components, std::int32_t componentType);

    // The stream's data from a file's bytes: raw (mNumVerts x mVertSize bytes) or, with
    // kFlagCompressed, the kind's block. A truncated or damaged stream gives one console line on
    // "Render" (Z4VertexBuffer: "<source>": the <kind> stream is refused: <reason>.), an empty
    // buffer (nothing is drawn from it) and false. *used gets the bytes taken.
    bool ReadStream(Z4VertexStreamKind kind, const std::uint8_t* data, std::size_t size, std::size_t* used,
                    const char* source, const float* referenceAngles = nullptr);
    // Appends the raw data; false (nothing written) for a buffer marked compressed: compressed
    // streams are read, never written.
    bool WriteStream(std::vector<std::uint8_t>* out) const;

    static void RegisterMetaClass(MetaClassDescription* description);

    std::int32_t mNumVerts = 0;
    std::int32_t mVertSize = 0;
    std::int32_t mType = 0;
    std::int32_t mFlags = 0;
    std::int32_t mUsage = 0;
    bool mbLocked = false;
    std::array<Attribute, kAttributeSlots> mAttributes{};
    std::vector<std::uint8_t> mData;
    Z4DeviceBuffer mDevice;
};
META_TYPE_NAME(Z4VertexBuffer, "class Z4VertexBuffer");

// An index buffer: mNumIndicies indices of 16 bits (format kFormat16) or 32 bits. Stored
// members: "mbLocked", "mFormat", "mNumIndicies", "mFlags", by the default walk. Main thread only.
class Z4IndexBuffer {
public:
    static constexpr std::int32_t kFormat16 = 101;
    static constexpr std::int32_t kFormat32 = 102;
    static constexpr std::int32_t kFlagCompressed = 0x1;
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 28;

    int GetIndexSize() const { return mFormat == kFormat16 ? 2 : 4; }
    // Drops the old data and makes count indices of the format's size; unlocked afterwards
    // whatever a file said. False (and an empty buffer) for a negative count or too many bytes.
    bool Create(std::int32_t count, std::int32_t format);
    bool Lock();
    void Unlock();
    // The index at i; 0 outside the buffer.
    std::uint32_t GetIndex(std::int32_t i) const;

    // The indices from a file's bytes: raw or, with kFlagCompressed, the compressed block; the
    // buffer is made from mNumIndicies and mFormat first. Damage: one console line on "Render"
    // (Z4IndexBuffer: "<source>": the index stream is refused: <reason>.), an empty buffer, false.
    bool ReadStream(const std::uint8_t* data, std::size_t size, std::size_t* used, const char* source);
    // Appends the raw indices; false for a buffer marked compressed.
    bool WriteStream(std::vector<std::uint8_t>* out) const;

    static void RegisterMetaClass(MetaClassDescription* description);

    bool mbLocked = false;
    std::int32_t mFormat = kFormat16;
    std::int32_t mNumIndicies = 0;
    std::int32_t mFlags = 0;
    std::vector<std::uint8_t> mData;
    Z4DeviceBuffer mDevice;
};
META_TYPE_NAME(Z4IndexBuffer, "class Z4IndexBuffer");
