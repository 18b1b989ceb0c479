#include "dlg/data/DlgCondition.h"

#include "dlg/data/DlgHeap.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgCondition::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgCondition>();
}

void* DlgCondition::operator new(std::size_t bytes) {
    return DlgHeapAlloc(bytes);
}

void DlgCondition::operator delete(void* block) noexcept {
    EngineHeap::Free(block);
}

void DlgCondition::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgCondition> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgObjIDOwner>(MetaBaseClassMemberName<DlgObjIDOwner>::kName.c_str(), kMetaMemberSetOnly20);
}
