#include "dlg/data/DlgNodeStart.h"

#include "dlg/runtime/DlgNodeInstanceLeaf.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgNodeStart::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNodeStart>();
}

const Flags& DlgNodeStart::GetClassFlags() const {
    static const Flags sFlags(0x42);
    return sFlags;
}

void DlgNodeStart::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNodeStart> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgNode>();
}

Ptr<DlgNodeInstance> DlgNodeStart::CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
    return MakeDlgNodeInstance<DlgNodeInstanceStart>(parent, dlg, this);
}
