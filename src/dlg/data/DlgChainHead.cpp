#include "dlg/data/DlgChainHead.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgChainHead::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgChainHead>();
}

void DlgChainHead::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgChainHead> b(description);
    b.BaseClass<DlgObjIDOwner>();
    b.Member<&DlgChainHead::mLink>("mLink");
}
