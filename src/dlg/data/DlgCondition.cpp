#include "dlg/data/DlgCondition.h"

#include "core/memory/EngineHeap.h"
#include "meta/MetaClassBuilder.h"

#include <new>

MetaClassDescription* DlgCondition::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgCondition>();
}

void* DlgCondition::operator new(std::size_t bytes) {
    void* block = EngineHeap::Alloc(bytes);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void DlgCondition::operator delete(void* block) noexcept {
    EngineHeap::Free(block);
}

void DlgCondition::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgCondition> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgObjIDOwner>(MetaBaseClassMemberName<DlgObjIDOwner>::kName.c_str(), kMetaMemberSetOnly20);
}
