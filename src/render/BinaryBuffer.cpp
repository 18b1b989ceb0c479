#include "render/BinaryBuffer.h"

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

    if (stream->IsWrite()) {
        std::uint32_t count =
            buffer->mpData != nullptr && buffer->mDataSize > 0 ? static_cast<std::uint32_t>(buffer->mDataSize) : 0;
        const bool written =
            stream->Serialize(count) && (count == 0 || stream->WriteData(buffer->mpData, count) == count);
        return written ? eMetaOp_Succeed : eMetaOp_Fail;
    }

    std::int32_t count = 0;
    const bool counted = stream->Serialize(count);
    buffer->Clear();
    if (!counted)
        return eMetaOp_Fail;
    if (count <= 0)
        return eMetaOp_Succeed;
    const std::uint32_t left = stream->GetBytesLeft();
    if (static_cast<std::uint32_t>(count) > left) {
        stream->Fail("BinaryBuffer of %d bytes where %u are left", static_cast<int>(count), left);
        return eMetaOp_Fail;
    }
    if (!buffer->SetData(count, nullptr)) {
        stream->Advance(count);
        return eMetaOp_Fail;
    }
    const std::uint32_t delivered = stream->ReadData(buffer->mpData, static_cast<std::uint32_t>(count));
    return delivered == static_cast<std::uint32_t>(count) ? eMetaOp_Succeed : eMetaOp_Fail;
}
