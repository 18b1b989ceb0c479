#include "dlg/data/DlgConditionInput.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgConditionInput::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgConditionInput>();
}

void DlgConditionInput::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgConditionInput> b(description);
    b.BaseClass<DlgCondition>();
}
