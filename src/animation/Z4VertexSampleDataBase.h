#pragma once

#include "containers/Ptr.h"
#include "core/math/Vector3.h"
#include "core/memory/IZ4Allocator.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

#include <cstddef>
#include <cstdint>

class MemoryPool;

// A shared block of per-vertex samples (positions or normals, one Vector3 in the first 12 bytes
// of each element): a pooled, reference-counted, copy-on-write array of mNumVerts elements of
// mVertSize bytes whose memory comes from mpAllocator. Blocks come from the pool
// "Z4VertexSampleDataBase" and are held through Ptr<Z4VertexSampleDataBase>: the block goes back
// to the pool, its data to its allocator, when the last reference is dropped. A block held by
// two or more references is never written; writers first call MakeUnique on their reference.
//
// Elements are little-endian floats, addressed through memcpy so any element size is safe; the
// vector operations read and write the Vector3 in the first 12 bytes of each element, so blocks
// of different element sizes blend (each keeps its own), and they touch only blocks whose
// elements hold a whole Vector3 (mVertSize >= 12). Stored blocks keep the element size they
// were read with, the bytes past each Vector3 too.
//
// Its description, "class Z4VertexSampleDataBase", has the members "mNumVerts" and "mVertSize"
// (int) and operation eMetaOpSerialize (MetaOperation_Serialize); it creates, copies and destroys nothing.
// Main thread only.
class Z4VertexSampleDataBase {
public:
    static constexpr std::int32_t kDefaultVertSize = 12;
    // More than any mesh's vertices take: a block never grows beyond it.
    static constexpr std::size_t kMaxBytes = std::size_t{256} << 20;

    // A header that owns nothing; only pooled blocks hold data.
    explicit Z4VertexSampleDataBase(IZ4Allocator* allocator = nullptr) : mpAllocator(allocator) {}
    Z4VertexSampleDataBase(const Z4VertexSampleDataBase&) = delete;
    Z4VertexSampleDataBase& operator=(const Z4VertexSampleDataBase&) = delete;

    // The allocator of blocks that live across frames: the engine heap.
    static IZ4Allocator* GetHeapAllocator();
    static MemoryPool& GetPool();

    // A new empty block (no elements, element size 12) with reference count 0; null when the
    // pool gives no block.
    static Z4VertexSampleDataBase* Create(IZ4Allocator* allocator);
    // A new block with reference count 0 holding a copy of source's elements in memory from
    // allocator; null when the pool or the allocator gives nothing.
    static Z4VertexSampleDataBase* CreateCopy(const Z4VertexSampleDataBase& source, IZ4Allocator* allocator);
    // Adds delta to the count; at 0 the data goes back to the allocator and the block to the
    // pool. Null does nothing.
    static void AdjustRefCount(Z4VertexSampleDataBase* block, int delta);

    // Copy on write: a block that reference alone holds is answered as it is; a shared one is
    // replaced in reference by a heap copy; a null reference receives a new empty heap block.
    // Null, with reference unchanged, when no block or memory can be had.
    static Z4VertexSampleDataBase* MakeUnique(Ptr<Z4VertexSampleDataBase>& reference);
    // The blend's form of MakeUnique: copies and new blocks take frame-temporary memory
    // (Z4FastTempAllocator), so they must not outlive the frame.
    static Z4VertexSampleDataBase* MakeUniqueTemp(Ptr<Z4VertexSampleDataBase>& reference);
    static IZ4Allocator* GetTempAllocator();
    // Sample copy: target's block is made its own (MakeUnique), takes source's element size and
    // count and a byte copy of its elements. False, with target's samples unchanged, when no
    // block or memory can be had.
    static bool CopySamples(Ptr<Z4VertexSampleDataBase>& target, const Z4VertexSampleDataBase& source);
    // The block of reference; a null reference first receives a new empty heap block. Null when
    // none can be had.
    static Z4VertexSampleDataBase* GetOrCreate(Ptr<Z4VertexSampleDataBase>& reference);

    bool HoldsVectors() const { return mVertSize >= static_cast<std::int32_t>(sizeof(float) * 3); }
    // Element index (0 <= index < mNumVerts) of a block that HoldsVectors.
    Vector3 GetVector(std::int32_t index) const;
    void SetVector(std::int32_t index, const Vector3& value);

    // Nothing when count equals mNumVerts; otherwise new zero-filled data of count elements from
    // the allocator, the common elements copied, the old data freed. False, with nothing
    // changed, for a negative count, beyond kMaxBytes or when the allocator gives nothing.
    bool Resize(std::int32_t count);
    // For i below other's element count: this[start + i] += t * (other[i] - this[start + i]),
    // x, y and z alike, after enlarging this block to start + that count (new elements 0). An
    // empty block first takes other's element size; a filled one keeps its own. Does nothing
    // when either block's elements hold no Vector3, when other is empty, or when the enlargement
    // fails.
    void Lerp(const Z4VertexSampleDataBase& other, float t, std::int32_t start = 0);
    // this[start + i] += other[i], enlarging as Lerp does.
    void Add(const Z4VertexSampleDataBase& other, std::int32_t start = 0);
    // this[i] -= other[i], enlarging as Lerp does.
    void Subtract(const Z4VertexSampleDataBase& other);
    // this[start + i] += weight * other[i], enlarging as Lerp does.
    void WeightedAdd(const Z4VertexSampleDataBase& other, float weight, std::int32_t start = 0);
    // Same element count, element size and bytes.
    bool operator==(const Z4VertexSampleDataBase& other) const;
    // Scales every element to unit length; one shorter than 1e-20 stays as it is.
    void NormalizeSamples();

    // Operation eMetaOpSerialize: "mNumVerts" and "mVertSize" through the default member walk, then exactly
    // mNumVerts x mVertSize bytes of element data. Reading checks the sizes before allocating
    // through the block's allocator: a negative count or size, or data the stream cannot hold,
    // fails the stream with a console line and leaves the block as it was. Any element size is
    // read; one too small for a Vector3 is kept and written back, but never blended.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    static void RegisterMetaClass(MetaClassDescription* description);

    IZ4Allocator* mpAllocator;
    std::int32_t mRefCount = 0;
    std::int32_t mNumVerts = 0;
    std::int32_t mVertSize = kDefaultVertSize;
    std::uint8_t* mpData = nullptr;

private:
    // Runs apply(target element, source element) for every element of other after enlarging
    // this block to start + other's count; false (nothing done) when the blocks do not fit.
    template <class Apply> void ApplyElements(const Z4VertexSampleDataBase& other, std::int32_t start, Apply apply);
    static Z4VertexSampleDataBase* MakeUniqueWith(Ptr<Z4VertexSampleDataBase>& reference, IZ4Allocator* allocator);

    std::uint8_t* ElementAt(std::int32_t index) const {
        return mpData + static_cast<std::size_t>(index) * static_cast<std::size_t>(mVertSize);
    }
    std::size_t GetByteSize() const {
        return static_cast<std::size_t>(mNumVerts) * static_cast<std::size_t>(mVertSize);
    }
};
META_TYPE_NAME(Z4VertexSampleDataBase, "class Z4VertexSampleDataBase");

// The count hook of Ptr<Z4VertexSampleDataBase>.
void PtrModifyRefCount(Z4VertexSampleDataBase* block, int delta);
