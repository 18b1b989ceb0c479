#include "dlg/data/DlgChildSetConditionalCase.h"

#include "dlg/data/DlgConditionalCase.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgChildSetConditionalCase::GetChildClassDescription() {
    return ::GetMetaClassDescription<DlgConditionalCase>();
}

MetaClassDescription* DlgChildSetConditionalCase::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgChildSetConditionalCase>();
}

void DlgChildSetConditionalCase::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgChildSetConditionalCase> b(description);
    b.BaseClass<DlgChildSet>();
}
