#include "dlg/data/DlgNodeCancelChoices.h"

#include "dlg/runtime/DlgNodeInstanceChoices.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgNodeCancelChoices::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNodeCancelChoices>();
}

const Flags& DlgNodeCancelChoices::GetClassFlags() const {
    static const Flags sFlags(eClassAction);
    return sFlags;
}

void DlgNodeCancelChoices::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNodeCancelChoices> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgNode>();
    b.Member<&DlgNodeCancelChoices::mCancelGroup>("mCancelGroup", kMetaMemberSetOnly20);
}

Ptr<DlgNodeInstance> DlgNodeCancelChoices::CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
    return MakeDlgNodeInstance<DlgNodeInstanceCancelChoices>(parent, dlg, this);
}
