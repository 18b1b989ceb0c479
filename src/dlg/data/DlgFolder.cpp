#include "dlg/data/DlgFolder.h"

#include "dlg/data/DlgFolderChild.h"
#include "dlg/data/DlgHeap.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgFolder::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgFolder>();
}

MetaClassDescription* DlgFolder::GetChildClassDescription() {
    return ::GetMetaClassDescription<DlgFolderChild>();
}

void* DlgFolder::operator new(std::size_t bytes) {
    return DlgHeapAlloc(bytes);
}

void DlgFolder::operator delete(void* block) noexcept {
    EngineHeap::Free(block);
}

void DlgFolder::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgFolder> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgObjIDOwner>();
    b.BaseClass<DlgChildSet>();
    b.BaseClass<TaskOwner>();
    b.Member<&DlgFolder::mName>("mName");
}
