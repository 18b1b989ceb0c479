#include "dlg/data/DlgNodeWait.h"

#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgNodeWait::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNodeWait>();
}

const Flags& DlgNodeWait::GetClassFlags() const {
    static const Flags sFlags(0x01);
    return sFlags;
}

void DlgNodeWait::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNodeWait> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgNode>();
    b.BaseClass<DlgConditionSet>();
}
