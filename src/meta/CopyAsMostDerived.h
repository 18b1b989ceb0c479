#pragma once

#include "core/memory/EngineHeap.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaClassDescription_Typed.h"

// A copy of an object held through its base, made as the object's most-derived type on the
// engine heap and given back as its Base part. Null when that type has no copy or destroy entry,
// does not list Base, or the heap gives no block. Base needs GetMetaClassDescription() and
// GetThis() (the start of the most-derived object).
template <class Base> Base* CopyAsMostDerived(Base& object) {
    MetaClassDescription* description = object.GetMetaClassDescription();
    const MetaTypedEntries* entries = description != nullptr ? description->mpTypedEntries : nullptr;
    if (entries == nullptr || entries->mpCopyConstruct == nullptr || entries->mpDestroy == nullptr)
        return nullptr;
    void* memory = EngineHeap::Alloc(description->mClassSize);
    if (memory == nullptr)
        return nullptr;
    entries->mpCopyConstruct(memory, object.GetThis());
    auto* copy = static_cast<Base*>(description->CastToBaseClass(memory, ::GetMetaClassDescription<Base>()));
    if (copy == nullptr) {
        entries->mpDestroy(memory);
        EngineHeap::Free(memory);
    }
    return copy;
}
