#include "dlg/data/DlgConditionTime.h"

#include "dlg/runtime/DlgConditionInstance.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgConditionTime::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgConditionTime>();
}

void DlgConditionTime::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgConditionTime> b(description);
    b.BaseClass<DlgCondition>();
    b.EnumMember<&DlgConditionTime::mDurationClass>("mDurationClass", {{"eTimed", 1}, {"eIndefinitely", 2}});
    b.Member<&DlgConditionTime::mSeconds>("mSeconds");
}

DlgConditionInstance* DlgConditionTime::CreateInstance() {
    return new DlgConditionInstanceTime(this);
}
