#include "dlg/data/DlgNodeParallel.h"

#include "dlg/runtime/DlgNodeInstanceParallel.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgNodeParallel::PElement::GetMetaClassDescription() {
    return ::GetMetaClassDescription<PElement>();
}

const String& DlgNodeParallel::PElement::GetTypeLabel() const {
    static const String sLabel("Element:");
    return sLabel;
}

void DlgNodeParallel::PElement::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<PElement> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgChild>();
}

MetaClassDescription* DlgNodeParallel::DlgChildSetElement::GetChildClassDescription() {
    return ::GetMetaClassDescription<PElement>();
}

MetaClassDescription* DlgNodeParallel::DlgChildSetElement::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgChildSetElement>();
}

void DlgNodeParallel::DlgChildSetElement::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgChildSetElement> b(description);
    b.BaseClass<DlgChildSet>();
}

DlgNodeParallel::DlgNodeParallel() {
    AddChildSet(Symbol("pelements"), &mPElements);
}

DlgNodeParallel::DlgNodeParallel(const DlgNodeParallel& other)
    : DlgNode(other), mPElements(other.mPElements), mElemUseCriteria(other.mElemUseCriteria) {
    AddChildSet(Symbol("pelements"), &mPElements);
}

MetaClassDescription* DlgNodeParallel::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNodeParallel>();
}

const Flags& DlgNodeParallel::GetClassFlags() const {
    static const Flags sFlags(0x62);
    return sFlags;
}

int DlgNodeParallel::GetChildSets(DCArray<Ptr<DlgChildSet>>& out) {
    out.AppendElement(&mPElements);
    return out.GetSize();
}

void DlgNodeParallel::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNodeParallel> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgNode>();
    b.Member<&DlgNodeParallel::mPElements>("mPElements", kMetaMemberSetOnly20);
    b.Member<&DlgNodeParallel::mElemUseCriteria>("mElemUseCriteria", kMetaMemberSetOnly20);
}

Ptr<DlgNodeInstance> DlgNodeParallel::CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
    return MakeDlgNodeInstance<DlgNodeInstanceParallel>(parent, dlg, this);
}
