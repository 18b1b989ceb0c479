#include "render/BinaryBuffer.h"

#include "core/Console.h"
#include "core/memory/EngineHeap.h"
#include "files/FileInterface.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaStream.h"

#include <cstring>
#include <utility>

BinaryBuffer::BinaryBuffer(const BinaryBuffer& other) {
    SetData(other.mpData != nullptr ? other.mDataSize : 0, other.mpData);
}

BinaryBuffer::BinaryBuffer(BinaryBuffer&& other) noexcept
    : mpData(std::exchange(other.mpData, nullptr)), mDataSize(std::exchange(other.mDataSize, 0)) {}

BinaryBuffer& BinaryBuffer::operator=(const BinaryBuffer& other) {
    if (this != &other)
        SetData(other.mpData != nullptr ? other.mDataSize : 0, other.mpData);
    return *this;
}

BinaryBuffer& BinaryBuffer::operator=(BinaryBuffer&& other) noexcept {
    if (this != &other) {
        Clear();
        mpData = std::exchange(other.mpData, nullptr);
        mDataSize = std::exchange(other.mDataSize, 0);
    }
    return *this;
}

BinaryBuffer::~BinaryBuffer() {
    Clear();
}

bool BinaryBuffer::SetData(std::int32_t count, const void* source) {
    // The new block is filled before the old one is freed: source may point into it.
    std::uint8_t* data = nullptr;
    if (count > 0) {
        data = static_cast<std::uint8_t*>(EngineHeap::Alloc(static_cast<std::uint32_t>(count)));
        if (data != nullptr && source != nullptr)
            std::memcpy(data, source, static_cast<std::size_t>(count));
    }
    Clear();
    if (data == nullptr)
        return count <= 0;
    mpData = data;
    mDataSize = count;
    return true;
}

void BinaryBuffer::Clear() {
    EngineHeap::Free(mpData);
    mpData = nullptr;
    mDataSize = 0;
}

void BinaryBuffer::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<BinaryBuffer> b(description);
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
    b.Member<&BinaryBuffer::mDataSize>("mDataSize");
}

MetaOpResult BinaryBuffer::MetaOperation_Serialize(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                   void* userData) {
    auto* buffer = static_cast<BinaryBuffer*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (buffer == nullptr || stream == nullptr)
        return eMetaOp_Fail;

    std::uint8_t size[4];
    if (stream->IsWrite()) {
        const std::uint32_t count =
            buffer->mpData != nullptr && buffer->mDataSize > 0 ? static_cast<std::uint32_t>(buffer->mDataSize) : 0;
        for (int i = 0; i < 4; ++i)
            size[i] = static_cast<std::uint8_t>(count >> (8 * i));
        stream->WriteData(size, 4);
        if (count > 0)
            stream->WriteData(buffer->mpData, count);
        return eMetaOp_Succeed;
    }

    stream->ReadData(size, 4);
    const auto count = static_cast<std::int32_t>(std::uint32_t{size[0]} | std::uint32_t{size[1]} << 8 |
                                                 std::uint32_t{size[2]} << 16 | std::uint32_t{size[3]} << 24);
    buffer->Clear();
    if (count <= 0)
        return eMetaOp_Succeed;
    const std::uint32_t left = stream->GetBytesLeft();
    if (static_cast<std::uint32_t>(count) > left) {
        if ((stream->GetErrorFlags() & kMetaStreamErrorFailed) == 0)
            ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kFileSystem,
                       "MetaStream: \"%s\": BinaryBuffer of %d bytes where %u are left at offset 0x%X.\n",
                       stream->GetFullName().c_str(), static_cast<int>(count), left,
                       static_cast<unsigned>(stream->GetPos()));
        stream->SetErrorFlags(kMetaStreamErrorFailed);
        return eMetaOp_Fail;
    }
    if (!buffer->SetData(count, nullptr)) {
        stream->Advance(count);
        return eMetaOp_Fail;
    }
    stream->ReadData(buffer->mpData, static_cast<std::uint32_t>(count));
    return eMetaOp_Succeed;
}
