#include "dlg/data/DlgNodeText.h"

#include "dlg/runtime/DlgNodeInstanceLeaf.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgNodeText::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNodeText>();
}

const Flags& DlgNodeText::GetClassFlags() const {
    static const Flags sFlags(0x54);
    return sFlags;
}

void DlgNodeText::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNodeText> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgNode>();
    b.Member<&DlgNodeText::mLangResProxy>("mLangResProxy", kMetaMemberSetOnly20);
}

Ptr<DlgNodeInstance> DlgNodeText::CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
    return MakeDlgNodeInstance<DlgNodeInstanceText>(parent, dlg, this);
}
