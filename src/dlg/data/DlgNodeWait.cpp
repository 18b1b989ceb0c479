#include "dlg/data/DlgNodeWait.h"

#include "dlg/runtime/DlgNodeInstanceLeaf.h"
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

Ptr<DlgNodeInstance> DlgNodeWait::CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
    return MakeDlgNodeInstance<DlgNodeInstanceWait>(parent, dlg, this);
}
