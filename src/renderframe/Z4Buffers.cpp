#include "renderframe/Z4Buffers.h"

#include "core/Console.h"
#include "meta/MetaClassBuilder.h"
#include "renderframe/CompressedStreams.h"

#include <cstring>
#include <functional>
#include <string_view>

namespace {

const char* KindName(Z4VertexStreamKind kind) {
    switch (kind) {
    case eVertexStreamPosition:
        return "position";
    case eVertexStreamNormal:
        return "normal";
    case eVertexStreamBlendWeights:
        return "blend-weight";
    case eVertexStreamTexCoords:
        return "texture-coordinate";
    case eVertexStreamRaw:
        break;
    }
    return "raw";
}

// count x size bytes, or false when either is negative or the product passes the limit.
bool Bytes(std::int32_t count, std::int32_t size, std::size_t limit, std::size_t* bytes) {
    if (count < 0 || size < 0)
        return false;
    const std::uint64_t product = static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(size);
    if (product > limit)
        return false;
    *bytes = static_cast<std::size_t>(product);
    return true;
}

bool ReadRaw(std::vector<std::uint8_t>& target, const std::uint8_t* data, std::size_t size, std::size_t* used) {
    if (target.size() > size)
        return false;
    if (!target.empty())
        std::memcpy(target.data(), data, target.size());
    *used = target.size();
    return true;
}

} // namespace

bool Z4VertexBuffer::Create(std::int32_t count, std::int32_t vertexSize, std::int32_t kind, std::int32_t usage) {
    mData.clear();
    mbLocked = false;
    mType = kind;
    mUsage = usage;
    std::size_t bytes = 0;
    if (!Bytes(count, vertexSize, kMaxBytes, &bytes)) {
        mNumVerts = 0;
        mVertSize = 0;
        return false;
    }
    mNumVerts = count;
    mVertSize = vertexSize;
    mData.assign(bytes, 0);
    return true;
}

bool Z4VertexBuffer::Lock(bool readOnly) {
    if (!readOnly && mUsage == 1)
        mData.assign(mData.size(), 0);
    mbLocked = true;
    return true;
}

void Z4VertexBuffer::Unlock() {
    mbLocked = false;
}

bool Z4VertexBuffer::SetAttribute(int slot, std::int32_t reserved, std::int32_t components,
                                  std::int32_t componentType) {
    if (slot < 0 || slot >= kAttributeSlots || (componentType != 1 && componentType != 3))
        return false;
    mAttributes[static_cast<std::size_t>(slot)] = Attribute{reserved, components, componentType};
    return true;
}

bool Z4VertexBuffer::ReadStream(Z4VertexStreamKind kind, const std::uint8_t* data, std::size_t size, std::size_t* used,
                                const char* source, const float* referenceAngles) {
    std::size_t taken = 0;
    const char* reason = nullptr;
    if (!Create(mNumVerts, mVertSize, mType, mUsage)) {
        reason = "the vertex count or size is out of range";
    } else if ((mFlags & kFlagCompressed) == 0 || kind == eVertexStreamRaw) {
        if (!ReadRaw(mData, data, size, &taken))
            reason = "the data is truncated";
    } else {
        const auto count = static_cast<std::uint32_t>(mNumVerts);
        const auto stride = static_cast<std::uint32_t>(mVertSize);
        StreamDecodeResult result;
        Lock(false);
        switch (kind) {
        case eVertexStreamPosition:
            result = DecodeCompressedPositions(data, size, count, stride, mData.data());
            break;
        case eVertexStreamNormal:
            result = DecodeCompressedNormals(data, size, count, stride, mData.data(), referenceAngles);
            break;
        case eVertexStreamBlendWeights:
            result = DecodeCompressedBlendWeights(data, size, count, stride, mData.data());
            break;
        default:
            result = DecodeCompressedTexCoords(data, size, count, stride, mData.data());
            break;
        }
        Unlock();
        taken = result.mBytesUsed;
        if (!result.mbOk)
            reason = result.mpReason;
    }
    if (reason != nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kRender,
                   "Z4VertexBuffer: \"%s\": the %s stream is refused: %s.\n", source != nullptr ? source : "",
                   KindName(kind), reason);
        mData.clear();
        mNumVerts = 0;
        taken = 0;
    }
    if (used != nullptr)
        *used = taken;
    return reason == nullptr;
}

bool Z4VertexBuffer::WriteStream(std::vector<std::uint8_t>* out) const {
    if ((mFlags & kFlagCompressed) != 0 || out == nullptr)
        return false;
    out->insert(out->end(), mData.begin(), mData.end());
    return true;
}

void Z4VertexBuffer::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Z4VertexBuffer> builder(description);
    builder.Member<&Z4VertexBuffer::mNumVerts>("mNumVerts");
    builder.Member<&Z4VertexBuffer::mVertSize>("mVertSize");
    builder.Member<&Z4VertexBuffer::mType>("mType");
    builder.Member<&Z4VertexBuffer::mFlags>("mFlags");
}

bool Z4IndexBuffer::Create(std::int32_t count, std::int32_t format) {
    mData.clear();
    mbLocked = false;
    mFormat = format;
    std::size_t bytes = 0;
    if (!Bytes(count, GetIndexSize(), kMaxBytes, &bytes)) {
        mNumIndicies = 0;
        return false;
    }
    mNumIndicies = count;
    mData.assign(bytes, 0);
    return true;
}

bool Z4IndexBuffer::Lock() {
    mbLocked = true;
    return true;
}

void Z4IndexBuffer::Unlock() {
    mbLocked = false;
}

std::uint32_t Z4IndexBuffer::GetIndex(std::int32_t i) const {
    const int size = GetIndexSize();
    if (i < 0 || static_cast<std::size_t>(i) >= mData.size() / static_cast<std::size_t>(size))
        return 0;
    if (size == 2) {
        std::uint16_t index = 0;
        std::memcpy(&index, mData.data() + 2 * static_cast<std::size_t>(i), 2);
        return index;
    }
    std::uint32_t index = 0;
    std::memcpy(&index, mData.data() + 4 * static_cast<std::size_t>(i), 4);
    return index;
}

bool Z4IndexBuffer::ReadStream(const std::uint8_t* data, std::size_t size, std::size_t* used, const char* source) {
    std::size_t taken = 0;
    const char* reason = nullptr;
    if (!Create(mNumIndicies, mFormat)) {
        reason = "the index count is out of range";
    } else if ((mFlags & kFlagCompressed) == 0) {
        if (!ReadRaw(mData, data, size, &taken))
            reason = "the data is truncated";
    } else {
        const StreamDecodeResult result =
            DecodeCompressedIndices(data, size, static_cast<std::uint32_t>(mNumIndicies), GetIndexSize(), mData.data());
        taken = result.mBytesUsed;
        if (!result.mbOk)
            reason = result.mpReason;
    }
    if (reason != nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kRender,
                   "Z4IndexBuffer: \"%s\": the index stream is refused: %s.\n", source != nullptr ? source : "",
                   reason);
        mData.clear();
        mNumIndicies = 0;
        taken = 0;
    }
    if (used != nullptr)
        *used = taken;
    return reason == nullptr;
}

bool Z4IndexBuffer::WriteStream(std::vector<std::uint8_t>* out) const {
    if ((mFlags & kFlagCompressed) != 0 || out == nullptr)
        return false;
    out->insert(out->end(), mData.begin(), mData.end());
    return true;
}

void Z4IndexBuffer::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Z4IndexBuffer> builder(description);
    builder.Member<&Z4IndexBuffer::mbLocked>("mbLocked");
    builder.Member<&Z4IndexBuffer::mFormat>("mFormat");
    builder.Member<&Z4IndexBuffer::mNumIndicies>("mNumIndicies");
    builder.Member<&Z4IndexBuffer::mFlags>("mFlags");
}

RenderBufferId Z4DeviceBuffer::Sync(const std::vector<std::uint8_t>& bytes) {
    RenderBackend& backend = RenderBackend::Get();
    if (!backend.HasDevice() || bytes.empty() || bytes.size() > 0xFFFFFFFFu) {
        Release();
        return 0;
    }
    const std::size_t hash =
        std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const bool current = mId != 0 && mpBackend == &backend && mLife == backend.GetDeviceLife();
    if (current && mSize == bytes.size() && mHash == hash)
        return mId;
    const auto size = static_cast<std::uint32_t>(bytes.size());
    if (!current || !backend.UpdateBuffer(mId, bytes.data(), size)) {
        Release();
        mId = backend.CreateBuffer(bytes.data(), size);
        mpBackend = &backend;
        mLife = backend.GetDeviceLife();
    }
    mSize = bytes.size();
    mHash = hash;
    return mId;
}

void Z4DeviceBuffer::Release() {
    // A buffer of another backend or an earlier device is gone already.
    if (mId != 0 && mpBackend == &RenderBackend::Get() && mLife == mpBackend->GetDeviceLife())
        mpBackend->ReleaseBuffer(mId);
    mpBackend = nullptr;
    mId = 0;
    mSize = 0;
    mHash = 0;
}
