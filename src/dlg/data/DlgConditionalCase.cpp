#include "dlg/data/DlgConditionalCase.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgConditionalCase::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgConditionalCase>();
}

const String& DlgConditionalCase::GetTypeLabel() const {
    static const String sLabel("Case:");
    return sLabel;
}

void DlgConditionalCase::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgConditionalCase> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgChild>();
}
