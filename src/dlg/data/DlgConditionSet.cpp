#include "dlg/data/DlgConditionSet.h"

#include "core/memory/EngineHeap.h"
#include "dlg/data/DlgTypedElements.h"
#include "meta/CopyAsMostDerived.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

DlgConditionSet::DlgConditionSet(const DlgConditionSet& other) {
    *this = other;
}

DlgConditionSet& DlgConditionSet::operator=(const DlgConditionSet& other) {
    if (this == &other)
        return *this;
    Clear();
    for (const Ptr<DlgCondition>& condition : other.mConditions) {
        if (condition) {
            DlgCondition* copy = CopyAsMostDerived(*condition);
            if (copy != nullptr)
                AddCondition(copy);
        }
    }
    return *this;
}

DlgConditionSet::~DlgConditionSet() {
    Clear();
}

MetaClassDescription* DlgConditionSet::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgConditionSet>();
}

void DlgConditionSet::AddCondition(DlgCondition* condition) {
    if (!mConditions.AppendElement(Ptr<DlgCondition>(condition)))
        delete condition;
}

void DlgConditionSet::Clear() {
    for (Ptr<DlgCondition>& condition : mConditions) {
        delete condition.Get();
        condition = nullptr;
    }
    mConditions.ClearElements();
}

void DlgConditionSet::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgConditionSet> b(description);
    b.Operation<eMetaOpSerialize>(&DlgConditionSet::MetaOperation_Serialize);
    b.Operation<eMetaOpVisit>(&DlgConditionSet::MetaOperation_Visit);
}

MetaOpResult DlgConditionSet::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                      MetaMemberDescription*, void* userData) {
    auto* set = static_cast<DlgConditionSet*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (set == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    if (stream->IsWrite())
        return DlgTypedElements::Write(*stream, set->mConditions);
    return DlgTypedElements::Read<DlgCondition>(
        *stream, description, ::GetMetaClassDescription<DlgCondition>(), "condition", "condition set",
        [set] { set->Clear(); }, [set](DlgCondition* condition) { set->AddCondition(condition); });
}

MetaOpResult DlgConditionSet::MetaOperation_Visit(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                  void* userData) {
    auto* set = static_cast<DlgConditionSet*>(object);
    if (set == nullptr)
        return eMetaOp_Succeed;
    bool ok = true;
    for (Ptr<DlgCondition>& condition : set->mConditions) {
        ok &= Meta::MetaOperation_VisitDefault(condition->GetThis(), condition->GetMetaClassDescription(), nullptr,
                                               userData) != eMetaOp_Fail;
    }
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}
