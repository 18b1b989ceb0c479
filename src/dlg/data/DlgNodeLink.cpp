#include "dlg/data/DlgNodeLink.h"

#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgNodeLink::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNodeLink>();
}

void DlgNodeLink::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNodeLink> b(description);
    b.BaseClass<DlgObjIDOwner>();
    b.Member<&DlgNodeLink::mRequiredCCType>("mRequiredCCType");
    b.Operation<eMetaOpVisit>(&Meta::MetaOperation_Succeed);
}
