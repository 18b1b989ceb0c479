#include "dlg/data/DlgNodeLogic.h"

#include "dlg/runtime/DlgNodeInstanceLeaf.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgNodeLogic::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNodeLogic>();
}

const Flags& DlgNodeLogic::GetClassFlags() const {
    static const Flags sFlags(0x01);
    return sFlags;
}

void DlgNodeLogic::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNodeLogic> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgNode>();
    b.Member<&DlgNodeLogic::mRule>("mRule");
}

Ptr<DlgNodeInstance> DlgNodeLogic::CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
    return MakeDlgNodeInstance<DlgNodeInstanceLogic>(parent, dlg, this);
}
