#include "dlg/data/DlgNodeNotes.h"

#include "dlg/runtime/DlgNodeInstanceLeaf.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgNodeNotes::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNodeNotes>();
}

const Flags& DlgNodeNotes::GetClassFlags() const {
    static const Flags sFlags(0x08);
    return sFlags;
}

void DlgNodeNotes::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNodeNotes> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgNode>();
    b.Member<&DlgNodeNotes::mNoteText>("mNoteText", kMetaMemberSetOnly20);
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
}

Ptr<DlgNodeInstance> DlgNodeNotes::CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
    return MakeDlgNodeInstance<DlgNodeInstanceNotes>(parent, dlg, this);
}
