#pragma once

#include "core/memory/EngineHeap.h"

#include <cstddef>
#include <new>

// The block of a dialog object's class operator new: the engine heap, which the registry's New
// also uses, so that every object is deleted the same way whoever made it.
inline void* DlgHeapAlloc(std::size_t bytes) {
    void* block = EngineHeap::Alloc(bytes);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}
