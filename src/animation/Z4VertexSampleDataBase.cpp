#include "animation/Z4VertexSampleDataBase.h"

#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "files/FileInterface.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

// Element data is stored and kept as little-endian floats.
static_assert(std::endian::native == std::endian::little);

namespace {

std::uint32_t BytesLeft(MetaStream& stream) {
    FileInterface* file = stream.GetFile();
    if (file == nullptr)
        return 0;
    const std::uint32_t size = file->GetSize();
    const std::uint32_t position = stream.GetPos();
    return size > position ? size - position : 0;
}

// Fails the stream over sample data it cannot read; only a stream's first failure is logged.
void FailStream(MetaStream& stream, const char* what, const Z4VertexSampleDataBase& header, std::uint32_t offset) {
    stream.FailWithLine(ConsoleChannel::kFileSystem,
                        "MetaStream: \"%s\": Z4VertexSampleDataBase of %d samples of %d bytes %s at offset 0x%X.\n",
                        stream.GetFullName().c_str(), static_cast<int>(header.mNumVerts),
                        static_cast<int>(header.mVertSize), what, static_cast<unsigned>(offset));
}

constexpr MetaTypedEntries kNoTypedEntries{};

} // namespace

IZ4Allocator* Z4VertexSampleDataBase::GetHeapAllocator() {
    static Z4HeapAllocator sAllocator;
    return &sAllocator;
}

MemoryPool& Z4VertexSampleDataBase::GetPool() {
    return GetClassPool<Z4VertexSampleDataBase, kZ4VertexSampleDataBasePool>();
}

Z4VertexSampleDataBase* Z4VertexSampleDataBase::Create(IZ4Allocator* allocator) {
    void* memory = GetPool().Alloc(sizeof(Z4VertexSampleDataBase), "Z4VertexSampleDataBase");
    if (memory == nullptr)
        return nullptr;
    return ::new (memory) Z4VertexSampleDataBase(allocator);
}

Z4VertexSampleDataBase* Z4VertexSampleDataBase::CreateCopy(const Z4VertexSampleDataBase& source,
                                                           IZ4Allocator* allocator) {
    std::uint8_t* data = nullptr;
    const std::size_t bytes = source.GetByteSize();
    if (bytes != 0) {
        data = static_cast<std::uint8_t*>(allocator->Allocate(bytes));
        if (data == nullptr)
            return nullptr;
        std::memcpy(data, source.mpData, bytes);
    }
    Z4VertexSampleDataBase* block = Create(allocator);
    if (block == nullptr) {
        allocator->Free(data);
        return nullptr;
    }
    block->mNumVerts = source.mNumVerts;
    block->mVertSize = source.mVertSize;
    block->mpData = data;
    return block;
}

void Z4VertexSampleDataBase::AdjustRefCount(Z4VertexSampleDataBase* block, int delta) {
    if (block == nullptr)
        return;
    block->mRefCount += delta;
    if (block->mRefCount != 0)
        return;
    if (block->mpData != nullptr)
        block->mpAllocator->Free(block->mpData);
    block->~Z4VertexSampleDataBase();
    GetPool().Free(block);
}

void PtrModifyRefCount(Z4VertexSampleDataBase* block, int delta) {
    Z4VertexSampleDataBase::AdjustRefCount(block, delta);
}

IZ4Allocator* Z4VertexSampleDataBase::GetTempAllocator() {
    static Z4FastTempAllocator sAllocator;
    return &sAllocator;
}

Z4VertexSampleDataBase* Z4VertexSampleDataBase::MakeUnique(Ptr<Z4VertexSampleDataBase>& reference) {
    return MakeUniqueWith(reference, GetHeapAllocator());
}

Z4VertexSampleDataBase* Z4VertexSampleDataBase::MakeUniqueTemp(Ptr<Z4VertexSampleDataBase>& reference) {
    return MakeUniqueWith(reference, GetTempAllocator());
}

Z4VertexSampleDataBase* Z4VertexSampleDataBase::MakeUniqueWith(Ptr<Z4VertexSampleDataBase>& reference,
                                                               IZ4Allocator* allocator) {
    Z4VertexSampleDataBase* block = reference.Get();
    if (block != nullptr && block->mRefCount < 2)
        return block;
    Z4VertexSampleDataBase* fresh = block == nullptr ? Create(allocator) : CreateCopy(*block, allocator);
    if (fresh == nullptr)
        return nullptr;
    reference = fresh;
    return fresh;
}

bool Z4VertexSampleDataBase::CopySamples(Ptr<Z4VertexSampleDataBase>& target, const Z4VertexSampleDataBase& source) {
    if (target.Get() == &source)
        return true;
    Z4VertexSampleDataBase* block = MakeUnique(target);
    if (block == nullptr)
        return false;
    if (block->mVertSize != source.mVertSize) {
        if (!block->Resize(0))
            return false;
        block->mVertSize = source.mVertSize;
    }
    if (!block->Resize(source.mNumVerts))
        return false;
    const std::size_t bytes = source.GetByteSize();
    if (bytes != 0)
        std::memcpy(block->mpData, source.mpData, bytes);
    return true;
}

Z4VertexSampleDataBase* Z4VertexSampleDataBase::GetOrCreate(Ptr<Z4VertexSampleDataBase>& reference) {
    if (reference.Get() == nullptr) {
        Z4VertexSampleDataBase* block = Create(GetHeapAllocator());
        if (block == nullptr)
            return nullptr;
        reference = block;
    }
    return reference.Get();
}

Vector3 Z4VertexSampleDataBase::GetVector(std::int32_t index) const {
    float components[3];
    std::memcpy(components, ElementAt(index), sizeof components);
    return {components[0], components[1], components[2]};
}

void Z4VertexSampleDataBase::SetVector(std::int32_t index, const Vector3& value) {
    const float components[3] = {value.x, value.y, value.z};
    std::memcpy(ElementAt(index), components, sizeof components);
}

bool Z4VertexSampleDataBase::Resize(std::int32_t count) {
    if (count == mNumVerts)
        return true;
    if (count < 0)
        return false;
    const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(mVertSize);
    if (bytes > kMaxBytes)
        return false;
    std::uint8_t* data = nullptr;
    if (bytes != 0) {
        data = static_cast<std::uint8_t*>(mpAllocator->Allocate(bytes));
        if (data == nullptr)
            return false;
        std::memset(data, 0, bytes);
        const std::size_t kept = std::min(bytes, GetByteSize());
        if (kept != 0)
            std::memcpy(data, mpData, kept);
    }
    if (mpData != nullptr)
        mpAllocator->Free(mpData);
    mpData = data;
    mNumVerts = count;
    return true;
}

template <class Apply>
void Z4VertexSampleDataBase::ApplyElements(const Z4VertexSampleDataBase& other, std::int32_t start, Apply apply) {
    const std::int32_t count = other.mNumVerts;
    if (count < 1 || start < 0 || !other.HoldsVectors())
        return;
    // An empty block may carry any size read with it: it takes the other's. A filled one keeps
    // its own, whose growth Resize bounds.
    if (mNumVerts == 0)
        mVertSize = other.mVertSize;
    if (!HoldsVectors())
        return;
    // The target grows to hold start + count, so a start index never writes past its end.
    const std::int64_t needed = std::int64_t{start} + count;
    if (needed > mNumVerts && (needed > INT32_MAX || !Resize(static_cast<std::int32_t>(needed))))
        return;
    for (std::int32_t i = 0; i < count; ++i)
        SetVector(start + i, apply(GetVector(start + i), other.GetVector(i)));
}

void Z4VertexSampleDataBase::Lerp(const Z4VertexSampleDataBase& other, float t, std::int32_t start) {
    ApplyElements(other, start, [t](const Vector3& target, const Vector3& source) {
        return Vector3(target.x + t * (source.x - target.x), target.y + t * (source.y - target.y),
                       target.z + t * (source.z - target.z));
    });
}

void Z4VertexSampleDataBase::Add(const Z4VertexSampleDataBase& other, std::int32_t start) {
    ApplyElements(other, start, [](const Vector3& target, const Vector3& source) { return target + source; });
}

void Z4VertexSampleDataBase::Subtract(const Z4VertexSampleDataBase& other) {
    ApplyElements(other, 0, [](const Vector3& target, const Vector3& source) { return target - source; });
}

void Z4VertexSampleDataBase::WeightedAdd(const Z4VertexSampleDataBase& other, float weight, std::int32_t start) {
    ApplyElements(other, start, [weight](const Vector3& target, const Vector3& source) {
        return Vector3(target.x + weight * source.x, target.y + weight * source.y, target.z + weight * source.z);
    });
}

bool Z4VertexSampleDataBase::operator==(const Z4VertexSampleDataBase& other) const {
    if (mNumVerts != other.mNumVerts || mVertSize != other.mVertSize)
        return false;
    const std::size_t bytes = GetByteSize();
    return bytes == 0 || std::memcmp(mpData, other.mpData, bytes) == 0;
}

void Z4VertexSampleDataBase::NormalizeSamples() {
    if (!HoldsVectors())
        return;
    for (std::int32_t i = 0; i < mNumVerts; ++i) {
        Vector3 sample = GetVector(i);
        sample.Normalize();
        SetVector(i, sample);
    }
}

MetaOpResult Z4VertexSampleDataBase::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                             MetaMemberDescription* member, void* userData) {
    auto* block = static_cast<Z4VertexSampleDataBase*>(object);
    auto& stream = *static_cast<MetaStream*>(userData);
    if (stream.IsWrite()) {
        MetaOpResult result = Meta::MetaOperation_Serialize(object, description, member, userData);
        const std::size_t bytes = block->GetByteSize();
        if (bytes != 0 && stream.WriteData(block->mpData, static_cast<std::uint32_t>(bytes)) != bytes)
            result = eMetaOp_Fail;
        return result;
    }

    // The sizes go into a bare header first: the block keeps its data until the new data is in.
    Z4VertexSampleDataBase header;
    header.mNumVerts = 0;
    header.mVertSize = 0;
    if (Meta::MetaOperation_Serialize(&header, description, member, userData) == eMetaOp_Fail || stream.HasFailed())
        return eMetaOp_Fail;
    const std::uint32_t offset = stream.GetPos();
    if (header.mNumVerts < 0 || header.mVertSize < 0) {
        FailStream(stream, "has a negative size", header, offset);
        return eMetaOp_Fail;
    }
    const std::uint64_t bytes = std::uint64_t(header.mNumVerts) * std::uint64_t(header.mVertSize);
    if (bytes > BytesLeft(stream)) {
        FailStream(stream, "is longer than the data left", header, offset);
        return eMetaOp_Fail;
    }
    if (block->mpAllocator == nullptr)
        block->mpAllocator = GetHeapAllocator();
    std::uint8_t* data = nullptr;
    if (bytes != 0) {
        data = static_cast<std::uint8_t*>(block->mpAllocator->Allocate(static_cast<std::size_t>(bytes)));
        if (data == nullptr) {
            FailStream(stream, "cannot be given memory", header, offset);
            return eMetaOp_Fail;
        }
        stream.ReadData(data, static_cast<std::uint32_t>(bytes));
    }
    if (block->mpData != nullptr)
        block->mpAllocator->Free(block->mpData);
    block->mpData = data;
    block->mNumVerts = header.mNumVerts;
    block->mVertSize = header.mVertSize;
    return stream.HasFailed() ? eMetaOp_Fail : eMetaOp_Succeed;
}

void Z4VertexSampleDataBase::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Z4VertexSampleDataBase> b(description);
    // Blocks are made by code only, from their pool.
    b.TypedEntries(&kNoTypedEntries);
    b.Member<&Z4VertexSampleDataBase::mNumVerts>("mNumVerts");
    b.Member<&Z4VertexSampleDataBase::mVertSize>("mVertSize");
    b.Operation<eMetaOpSerialize>(&Z4VertexSampleDataBase::MetaOperation_Serialize);
}
