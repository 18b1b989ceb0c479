#include "dlg/data/DlgConditionInput.h"

#include "dlg/runtime/DlgConditionInstance.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgConditionInput::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgConditionInput>();
}

void DlgConditionInput::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgConditionInput> b(description);
    b.BaseClass<DlgCondition>();
}

DlgConditionInstance* DlgConditionInput::CreateInstance() {
    return new DlgConditionInstanceInput(this);
}
