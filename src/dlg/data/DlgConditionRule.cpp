#include "dlg/data/DlgConditionRule.h"

#include "dlg/runtime/DlgConditionInstance.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgConditionRule::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgConditionRule>();
}

void DlgConditionRule::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgConditionRule> b(description);
    b.BaseClass<DlgCondition>();
    b.Member<&DlgConditionRule::mRule>("mRule");
}

DlgConditionInstance* DlgConditionRule::CreateInstance() {
    return new DlgConditionInstanceRule(this);
}
