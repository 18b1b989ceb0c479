#include "dlg/data/DlgObjIDOwner.h"

#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgObjIDOwner::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgObjIDOwner>();
}

void DlgObjIDOwner::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgObjIDOwner> b(description);
    b.Member<&DlgObjIDOwner::mDlgObjID>("mDlgObjID", kMetaMemberSetOnly20);
    b.Operation<eMetaOpVisit>(&DlgObjIDOwner::MetaOperation_Visit);
}

MetaOpResult DlgObjIDOwner::MetaOperation_Visit(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData) {
    if (object == nullptr)
        return eMetaOp_Succeed;
    static_cast<DlgObjIDOwner*>(object)->mDlgObjID.GenerateNewID();
    return Meta::WalkMembers(object, description, member, eMetaOpVisit, &Meta::MetaOperation_VisitDefault, userData);
}
