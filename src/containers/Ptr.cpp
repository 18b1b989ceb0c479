#include "containers/Ptr.h"

#include "core/memory/EngineHeap.h"

#include <new>

namespace {

using PtrBasePtr = Ptr<PtrBase>;

void* NewPtr() {
    void* memory = EngineHeap::Alloc(sizeof(PtrBasePtr));
    return memory != nullptr ? ::new (memory) PtrBasePtr() : nullptr;
}
void DeletePtr(void* object) {
    if (object == nullptr)
        return;
    static_cast<PtrBasePtr*>(object)->~PtrBasePtr();
    EngineHeap::Free(object);
}
void ConstructPtr(void* memory) {
    if (memory != nullptr)
        ::new (memory) PtrBasePtr();
}
void CopyConstructPtr(void* memory, const void* source) {
    if (memory != nullptr && source != nullptr)
        ::new (memory) PtrBasePtr(*static_cast<const PtrBasePtr*>(source));
}
void DestroyPtr(void* object) {
    if (object != nullptr)
        static_cast<PtrBasePtr*>(object)->~PtrBasePtr();
}

constexpr MetaTypedEntries kPtrEntries = {&NewPtr, &DeletePtr, &ConstructPtr, &CopyConstructPtr, &DestroyPtr, nullptr};

} // namespace

MetaClassDescription* GetPtrBaseMetaClassDescription() {
    static constinit MetaClassDescription sDescription;
    if (!sDescription.IsInitialized()) {
        sDescription.Initialize(MetaTypeName<PtrBasePtr>::kName.c_str());
        sDescription.mClassSize = static_cast<std::uint32_t>(sizeof(PtrBasePtr));
        sDescription.mFlags |= kMetaClassNotSerialized;
        sDescription.mpTypedEntries = &kPtrEntries;
    }
    return &sDescription;
}
