#include "dlg/data/DlgNodeConditional.h"

#include "dlg/runtime/DlgNodeInstanceConditional.h"

#include "meta/MetaClassBuilder.h"

DlgNodeConditional::DlgNodeConditional() {
    AddChildSet(Symbol("cases"), &mCases);
}

DlgNodeConditional::DlgNodeConditional(const DlgNodeConditional& other) : DlgNode(other), mCases(other.mCases) {
    AddChildSet(Symbol("cases"), &mCases);
}

MetaClassDescription* DlgNodeConditional::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNodeConditional>();
}

const Flags& DlgNodeConditional::GetClassFlags() const {
    static const Flags sFlags(0x62);
    return sFlags;
}

int DlgNodeConditional::GetChildSets(DCArray<Ptr<DlgChildSet>>& out) {
    out.AppendElement(&mCases);
    return out.GetSize();
}

void DlgNodeConditional::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNodeConditional> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgNode>();
    b.Member<&DlgNodeConditional::mCases>("mCases", kMetaMemberSetOnly20);
}

Ptr<DlgNodeInstance> DlgNodeConditional::CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
    return MakeDlgNodeInstance<DlgNodeInstanceConditional>(parent, dlg, this);
}
