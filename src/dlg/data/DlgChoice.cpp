#include "dlg/data/DlgChoice.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgChoice::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgChoice>();
}

const String& DlgChoice::GetTypeLabel() const {
    static const String sLabel("Choice:");
    return sLabel;
}

void DlgChoice::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgChoice> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgChild>();
    b.BaseClass<DlgConditionSet>();
}
