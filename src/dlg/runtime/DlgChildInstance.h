#pragma once

#include "core/memory/EngineHeap.h"
#include "dlg/data/DlgObjID.h"
#include "meta/MetaName.h"

#include <cstddef>
#include <new>

// The run-time instance of one child of a running node (a choice, a conditional case, a sequence
// or parallel element). So far only its identity and its count: Ptr<T> counts it, and it is
// deleted through its virtual destructor when the count reaches 0. Instances live on the engine
// heap. Main thread only.
class DlgChildInstance {
public:
    explicit DlgChildInstance(const DlgObjID& childID) : mChildID(childID) {}
    DlgChildInstance(const DlgChildInstance&) = delete;
    DlgChildInstance& operator=(const DlgChildInstance&) = delete;
    virtual ~DlgChildInstance() = default;

    static void* operator new(std::size_t bytes) {
        void* block = EngineHeap::Alloc(bytes);
        if (block == nullptr)
            throw std::bad_alloc();
        return block;
    }
    static void operator delete(void* block) noexcept { EngineHeap::Free(block); }

    // Adds delta to the count; at 0 the instance is deleted.
    static void ModifyRefCount(DlgChildInstance* instance, int delta) {
        if (instance == nullptr)
            return;
        instance->mRefCount += delta;
        if (instance->mRefCount == 0)
            delete instance;
    }

    int GetRefCount() const { return mRefCount; }
    const DlgObjID& GetChildID() const { return mChildID; }

private:
    int mRefCount = 0;
    DlgObjID mChildID;
};
META_TYPE_NAME(DlgChildInstance, "class DlgChildInstance");

inline void PtrModifyRefCount(DlgChildInstance* instance, int delta) {
    DlgChildInstance::ModifyRefCount(instance, delta);
}
