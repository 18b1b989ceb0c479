#include "dlg/data/DlgNodeChoices.h"

#include "dlg/runtime/DlgNodeInstanceChoices.h"

#include "meta/MetaClassBuilder.h"

namespace {

void AddSets(DlgNodeChoices& node) {
    node.AddChildSet(Symbol("choices"), &node.mChoices);
    node.AddChildSet(Symbol("pre-choices"), &node.mPreChoice);
    node.AddChildSet(Symbol("post-choices"), &node.mPostChoice);
}

// A child of another kind (read from a file) is not taken for the one asked for.
template <class T> Ptr<T> FirstChildAs(const DlgChildSet& set) {
    DlgChild* child = set.GetChild(0);
    return child != nullptr && child->GetType() == T::kType ? static_cast<T*>(child) : nullptr;
}

} // namespace

DlgNodeChoices::DlgNodeChoices() {
    AddSets(*this);
}

DlgNodeChoices::DlgNodeChoices(const DlgNodeChoices& other)
    : DlgNode(other), mChoices(other.mChoices), mPreChoice(other.mPreChoice), mPostChoice(other.mPostChoice) {
    AddSets(*this);
}

MetaClassDescription* DlgNodeChoices::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNodeChoices>();
}

const Flags& DlgNodeChoices::GetClassFlags() const {
    static const Flags sFlags(0x61);
    return sFlags;
}

int DlgNodeChoices::GetChildSets(DCArray<Ptr<DlgChildSet>>& out) {
    out.AppendElement(&mPreChoice);
    out.AppendElement(&mChoices);
    out.AppendElement(&mPostChoice);
    return out.GetSize();
}

Ptr<DlgChoicesChildPre> DlgNodeChoices::GetPreChoice() const {
    return FirstChildAs<DlgChoicesChildPre>(mPreChoice);
}

Ptr<DlgChoicesChildPost> DlgNodeChoices::GetPostChoice() const {
    return FirstChildAs<DlgChoicesChildPost>(mPostChoice);
}

void DlgNodeChoices::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNodeChoices> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgNode>();
    b.Member<&DlgNodeChoices::mChoices>("mChoices", kMetaMemberSetOnly20);
    b.Member<&DlgNodeChoices::mPreChoice>("mPreChoice", kMetaMemberSetOnly20);
    b.Member<&DlgNodeChoices::mPostChoice>("mPostChoice", kMetaMemberSetOnly20);
}

Ptr<DlgNodeInstance> DlgNodeChoices::CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
    return MakeDlgNodeInstance<DlgNodeInstanceChoices>(parent, dlg, this);
}
