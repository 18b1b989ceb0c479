#include "dlg/data/DlgObjectPropsOwner.h"

#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"

bool DlgObjectPropsOwner::RefreshParents(int kind) {
    Set<Handle<PropertySet>> parents;
    CollectParentProps(kind, parents);
    if (mDlgObjectProps.HasProps(kind))
        mDlgObjectProps.GetProps(kind)->ClearParents();
    if (!parents.empty()) {
        PropertySet* set = mDlgObjectProps.GetProps(kind);
        if (set != nullptr) {
            for (const Handle<PropertySet>& parent : parents)
                set->AddParent(parent, false);
        }
    }
    return true;
}

bool DlgObjectPropsOwner::RefreshAllParents() {
    const bool user = RefreshParents(DlgObjectProps::eUserProps);
    const bool production = RefreshParents(DlgObjectProps::eProductionProps);
    return user && production;
}

void DlgObjectPropsOwner::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgObjectPropsOwner> b(description);
    b.Member<&DlgObjectPropsOwner::mDlgObjectProps>("mDlgObjectProps");
    b.Operation<eMetaOpSerialize>(&DlgObjectPropsOwner::MetaOperation_Serialize);
}

MetaOpResult DlgObjectPropsOwner::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                          MetaMemberDescription* member, void* userData) {
    auto* owner = static_cast<DlgObjectPropsOwner*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (owner == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    const MetaOpResult result = Meta::MetaOperation_Serialize(object, description, member, userData);
    if (!stream->IsWrite())
        owner->RefreshAllParents();
    return result;
}
