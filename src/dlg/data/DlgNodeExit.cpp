#include "dlg/data/DlgNodeExit.h"

#include "dlg/runtime/DlgNodeInstanceLeaf.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgNodeExit::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNodeExit>();
}

const Flags& DlgNodeExit::GetClassFlags() const {
    static const Flags sFlags(0x01);
    return sFlags;
}

void DlgNodeExit::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNodeExit> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgNode>();
}

Ptr<DlgNodeInstance> DlgNodeExit::CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
    return MakeDlgNodeInstance<DlgNodeInstanceExit>(parent, dlg, this);
}
