#include "dlg/data/DlgChildSet.h"

#include "core/memory/EngineHeap.h"
#include "dlg/data/DlgTypedElements.h"
#include "meta/CopyAsMostDerived.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

DlgChildSet::DlgChildSet(const DlgChildSet& other) {
    *this = other;
}

DlgChildSet& DlgChildSet::operator=(const DlgChildSet& other) {
    if (this == &other)
        return *this;
    ClearChildren();
    for (const Ptr<DlgChild>& child : other.mChildren) {
        if (child) {
            DlgChild* copy = CopyAsMostDerived(*child);
            if (copy != nullptr)
                AddChild(copy);
        }
    }
    return *this;
}

DlgChildSet::~DlgChildSet() {
    ClearChildren();
}

MetaClassDescription* DlgChildSet::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgChildSet>();
}

void DlgChildSet::AddChild(DlgChild* child) {
    if (!mChildren.AppendElement(Ptr<DlgChild>(child)))
        delete child;
}

void DlgChildSet::ClearChildren() {
    for (Ptr<DlgChild>& child : mChildren) {
        delete child.Get();
        child = nullptr;
    }
    mChildren.ClearElements();
}

Ptr<DlgChild> DlgChildSet::FindChild(const DlgObjID& id, int* index) const {
    for (int i = 0; i < mChildren.GetSize(); ++i) {
        if (mChildren[i] && mChildren[i]->mDlgObjID == id) {
            if (index != nullptr)
                *index = i;
            return mChildren[i];
        }
    }
    if (index != nullptr)
        *index = -1;
    return nullptr;
}

Ptr<DlgChild> DlgChildSet::FindChildByChainStart(const DlgObjID& id) const {
    for (const Ptr<DlgChild>& child : mChildren) {
        if (child && child->mLink.mDlgObjID == id)
            return child;
    }
    return nullptr;
}

int DlgChildSet::CollectChildIDs(DCArray<DlgObjID>& out) const {
    for (const Ptr<DlgChild>& child : mChildren)
        out.AppendElement(child ? child->mDlgObjID : DlgObjID());
    return mChildren.GetSize();
}

void DlgChildSet::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgChildSet> b(description);
    b.Operation<eMetaOpSerialize>(&DlgChildSet::MetaOperation_Serialize);
    b.Operation<eMetaOpCollectTyped>(&DlgChildSet::MetaOperation_CollectTyped);
    b.Operation<eMetaOpVisit>(&DlgChildSet::MetaOperation_Visit);
    b.Operation<eMetaOpObjectState>(&DlgChildSet::MetaOperation_ObjectState);
}

MetaOpResult DlgChildSet::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription*, void* userData) {
    auto* set = static_cast<DlgChildSet*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (set == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    if (stream->IsWrite())
        return DlgTypedElements::Write(*stream, set->mChildren);
    return DlgTypedElements::Read<DlgChild>(
        *stream, description, set->GetChildClassDescription(), "child", "child set", [set] { set->ClearChildren(); },
        [set](DlgChild* child) { set->AddChild(child); });
}

MetaOpResult DlgChildSet::MetaOperation_CollectTyped(void* object, MetaClassDescription* description,
                                                     MetaMemberDescription* member, void* userData) {
    auto* set = static_cast<DlgChildSet*>(object);
    if (set == nullptr)
        return eMetaOp_Succeed;
    Meta::MetaOperation_CollectTyped(object, description, member, userData);
    for (Ptr<DlgChild>& child : set->mChildren)
        Meta::PerformOperation(child->GetThis(), child->GetMetaClassDescription(), nullptr, eMetaOpCollectTyped,
                               userData);
    return eMetaOp_Succeed;
}

MetaOpResult DlgChildSet::MetaOperation_Visit(void* object, MetaClassDescription* description,
                                              MetaMemberDescription* member, void* userData) {
    auto* set = static_cast<DlgChildSet*>(object);
    if (set == nullptr)
        return eMetaOp_Succeed;
    Meta::MetaOperation_VisitDefault(object, description, member, userData);
    for (Ptr<DlgChild>& child : set->mChildren) {
        MetaClassDescription* type = child->GetMetaClassDescription();
        MetaOperation visit = type->FindOperation(eMetaOpVisit);
        (visit != nullptr ? visit : &Meta::MetaOperation_VisitDefault)(child->GetThis(), type, nullptr, userData);
    }
    return eMetaOp_Succeed;
}

MetaOpResult DlgChildSet::MetaOperation_ObjectState(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                    void* userData) {
    auto* set = static_cast<DlgChildSet*>(object);
    if (set == nullptr)
        return eMetaOp_Succeed;
    for (Ptr<DlgChild>& child : set->mChildren) {
        MetaClassDescription* type = child->GetMetaClassDescription();
        MetaOperation state = type->FindOperation(eMetaOpObjectState);
        (state != nullptr ? state : &Meta::MetaOperation_ObjectState)(child->GetThis(), type, nullptr, userData);
    }
    return eMetaOp_Succeed;
}
