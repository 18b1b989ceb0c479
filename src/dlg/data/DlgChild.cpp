#include "dlg/data/DlgChild.h"

#include "dlg/data/DlgHeap.h"
#include "dlg/data/DlgSystemSettings.h"
#include "meta/MetaClassBuilder.h"

MetaClassDescription* DlgChild::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgChild>();
}

bool DlgChild::Initialize(bool newID) {
    if (newID)
        mDlgObjID.GenerateNewID();
    return RefreshAllParents();
}

void DlgChild::CollectParentProps(int kind, Set<Handle<PropertySet>>& out) {
    if (DlgSystemSettings* settings = FindDlgSystemSettings()) {
        if (const DlgObjectPropsMap* map = settings->GetPropsMap(kind))
            map->CollectChildParentProps(*this, out);
    }
}

void* DlgChild::operator new(std::size_t bytes) {
    return DlgHeapAlloc(bytes);
}

void DlgChild::operator delete(void* block) noexcept {
    EngineHeap::Free(block);
}

void DlgChild::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgChild> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgChainHead>(MetaBaseClassMemberName<DlgChainHead>::kName.c_str(), kMetaMemberSetOnly20);
    b.Member<&DlgChild::mName>("mName");
    b.BaseClass<DlgVisibilityConditionsOwner>();
    b.BaseClass<DlgObjectPropsOwner>();
    b.Operation<eMetaOpReserved36>(&DlgChild::MetaOperation_GetID);
}

MetaOpResult DlgChild::MetaOperation_GetID(void* object, MetaClassDescription*, MetaMemberDescription*,
                                           void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    *static_cast<DlgObjID*>(userData) = static_cast<DlgChild*>(object)->mDlgObjID;
    return eMetaOp_Succeed;
}
