#include "dlg/data/TaskOwner.h"

#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"

MetaClassDescription* TaskOwner::GetMetaClassDescription() {
    return ::GetMetaClassDescription<TaskOwner>();
}

void TaskOwner::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<TaskOwner> b(description);
    b.Member<&TaskOwner::mTaskID>("mTaskID", kMetaMemberSetOnly20);
    b.Operation<eMetaOpReserved4>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpSerialize>(&Meta::MetaOperation_Serialize);
}
