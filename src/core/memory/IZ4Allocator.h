#pragma once

#include <cstddef>

// Allocation policy handed to code that keeps its own buffers (vertex-sample data). The two
// operations sit in this order in the interface.
class IZ4Allocator {
public:
    virtual void* Allocate(std::size_t bytes) = 0;
    virtual void Free(void* block) = 0;

protected:
    ~IZ4Allocator() = default;
};

// Blocks from the engine heap; null on failure.
class Z4HeapAllocator final : public IZ4Allocator {
public:
    void* Allocate(std::size_t bytes) override;
    void Free(void* block) override;
};

// Never gives memory; freeing does nothing.
class Z4NullAllocator final : public IZ4Allocator {
public:
    void* Allocate(std::size_t bytes) override;
    void Free(void* block) override;
};
