#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

#include <cstdint>

// A block of bytes owned by its buffer (compiled programs, texture data). Each buffer frees only
// its own block: copies and assignments take their own copy of the bytes.
//
// Stored form (its operation eMetaOpSerialize): the byte count as a u32, little-endian, then the bytes. Only
// "mDataSize" is a registered member; the bytes travel through the operation.
class BinaryBuffer {
public:
    BinaryBuffer() = default;
    BinaryBuffer(const BinaryBuffer& other);
    BinaryBuffer(BinaryBuffer&& other) noexcept;
    BinaryBuffer& operator=(const BinaryBuffer& other);
    BinaryBuffer& operator=(BinaryBuffer&& other) noexcept;
    ~BinaryBuffer();

    // Frees the held bytes (null, 0); for a count above 0 allocates that many from the engine
    // heap, sets mDataSize and copies them from source when one is given (source may lie in the
    // held bytes). False, with the buffer empty, when the heap gives no block.
    bool SetData(std::int32_t count, const void* source);
    // Frees the held bytes: null data, size 0.
    void Clear();

    static void RegisterMetaClass(MetaClassDescription* description);

    // Operation eMetaOpSerialize (user data: the MetaStream). Writing: the count and the bytes. Reading: the
    // held bytes are freed; a count above 0 is read into a new block, a count of 0 or less leaves
    // the buffer empty and reads nothing. A count beyond the bytes the file has left fails the
    // stream (one console line) and leaves the buffer empty, as does a failed allocation (the
    // bytes are then skipped). 1, else 0 for those failures, a count cut short and a write that
    // was not taken whole.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    std::uint8_t* mpData = nullptr; // owned, engine heap; null when empty
    std::int32_t mDataSize = 0;
};
META_TYPE_NAME(BinaryBuffer, "class BinaryBuffer");
