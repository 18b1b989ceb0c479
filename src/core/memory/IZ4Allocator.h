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

// Frame-temporary blocks from the main thread's scratch memory: the 16 KB scratch buffer, else
// the 1.5 MB temp buffer, else null. Free does nothing: the memory comes back when the user
// rewinds both marks (GameEngineCore::SetScratchMark, SetTempBufferMark). Blocks are 4-byte
// aligned, as the float samples they hold need, so a scratch block may start up to 3 bytes past
// the mark. The scratch memory belongs to the main thread: on any other thread, or before
// GameEngineCore::InitMainThread, Allocate gives null and touches nothing.
class Z4FastTempAllocator final : public IZ4Allocator {
public:
    static constexpr std::size_t kAlignment = 4;

    void* Allocate(std::size_t bytes) override;
    void Free(void* block) override;
};

// Never gives memory; freeing does nothing.
class Z4NullAllocator final : public IZ4Allocator {
public:
    void* Allocate(std::size_t bytes) override;
    void Free(void* block) override;
};
