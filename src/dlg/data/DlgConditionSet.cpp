#include "dlg/data/DlgConditionSet.h"

#include "containers/ContainerSerializer.h"
#include "core/Console.h"
#include "core/EngineHeap.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {
DlgCondition* CopyCondition(DlgCondition* condition) {
    MetaClassDescription* type = condition->GetMetaClassDescription();
    if (type->mpTypedEntries == nullptr || type->mpTypedEntries->mpCopyConstruct == nullptr)
        return nullptr;
    void* memory = EngineHeap::Alloc(type->mClassSize);
    if (memory == nullptr)
        return nullptr;
    type->CopyConstruct(memory, condition->GetThis());
    return static_cast<DlgCondition*>(type->CastToBaseClass(memory, ::GetMetaClassDescription<DlgCondition>()));
}
} // namespace

DlgConditionSet::DlgConditionSet(const DlgConditionSet& other) {
    *this = other;
}

DlgConditionSet& DlgConditionSet::operator=(const DlgConditionSet& other) {
    if (this == &other)
        return *this;
    Clear();
    for (const Ptr<DlgCondition>& condition : other.mConditions) {
        if (condition) {
            DlgCondition* copy = CopyCondition(condition.Get());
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
    MetaClassDescription* symbolType = ::GetMetaClassDescription<Symbol>();
    if (stream->IsWrite()) {
        ContainerSerializer::WriteCount(*stream, set->mConditions.GetSize());
        for (Ptr<DlgCondition>& condition : set->mConditions) {
            MetaClassDescription* type = condition->GetMetaClassDescription();
            Symbol hash = type->GetTypeSymbol();
            Meta::PerformSerialize(&hash, symbolType, nullptr, *stream);
            Meta::PerformSerialize(condition->GetThis(), type, nullptr, *stream);
        }
        return eMetaOp_Succeed;
    }
    std::int32_t count = 0;
    if (!ContainerSerializer::ReadCount(*stream, description, count))
        return eMetaOp_Fail;
    set->Clear();
    MetaClassDescription* conditionBase = ::GetMetaClassDescription<DlgCondition>();
    ContainerSerializer reader(*stream, description, conditionBase, count);
    for (std::int32_t i = 0; i < count; ++i) {
        if (!reader.BeginElement())
            break;
        Symbol hash;
        if (!reader.EndPart(Meta::PerformSerialize(&hash, symbolType, nullptr, *stream)))
            break;
        MetaClassDescription* type = MetaClassDescription::FindBySymbol(hash);
        if (type == nullptr || !type->IsA(conditionBase)) {
            ConsoleLog(0, "Dlg System", "%s: condition %d of a condition set has the unknown type %016llx\n",
                       stream->GetFullName().c_str(), static_cast<int>(i),
                       static_cast<unsigned long long>(hash.GetCRC()));
            stream->SetErrorFlags(kMetaStreamErrorFailed);
            return eMetaOp_Fail;
        }
        void* created = type->New();
        if (created == nullptr) {
            // DlgCondition itself cannot be made, so a stored plain condition ends the read.
            ConsoleLog(0, "Dlg System", "%s: condition %d of a condition set cannot be created\n",
                       stream->GetFullName().c_str(), static_cast<int>(i));
            stream->SetErrorFlags(kMetaStreamErrorFailed);
            return eMetaOp_Fail;
        }
        auto* condition = static_cast<DlgCondition*>(type->CastToBaseClass(created, conditionBase));
        if (!reader.EndPart(Meta::PerformSerialize(created, type, nullptr, *stream))) {
            delete condition;
            break;
        }
        set->AddCondition(condition);
        reader.EndElement();
    }
    return reader.GetResult();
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
