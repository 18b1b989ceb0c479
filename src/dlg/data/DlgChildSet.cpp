#include "dlg/data/DlgChildSet.h"

#include "containers/ContainerSerializer.h"
#include "core/Console.h"
#include "core/EngineHeap.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {
// A copy of child through its most-derived type, on the engine heap; null when that type
// cannot be copied or the heap gives nothing.
DlgChild* CopyChild(DlgChild* child) {
    MetaClassDescription* type = child->GetMetaClassDescription();
    if (type->mpTypedEntries == nullptr || type->mpTypedEntries->mpCopyConstruct == nullptr)
        return nullptr;
    void* memory = EngineHeap::Alloc(type->mClassSize);
    if (memory == nullptr)
        return nullptr;
    type->CopyConstruct(memory, child->GetThis());
    return static_cast<DlgChild*>(type->CastToBaseClass(memory, ::GetMetaClassDescription<DlgChild>()));
}
} // namespace

DlgChildSet::DlgChildSet(const DlgChildSet& other) {
    *this = other;
}

DlgChildSet& DlgChildSet::operator=(const DlgChildSet& other) {
    if (this == &other)
        return *this;
    ClearChildren();
    for (const Ptr<DlgChild>& child : other.mChildren) {
        if (child) {
            DlgChild* copy = CopyChild(child.Get());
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
    MetaClassDescription* symbolType = ::GetMetaClassDescription<Symbol>();
    if (stream->IsWrite()) {
        ContainerSerializer::WriteCount(*stream, set->mChildren.GetSize());
        for (Ptr<DlgChild>& child : set->mChildren) {
            MetaClassDescription* type = child->GetMetaClassDescription();
            Symbol hash = type->GetTypeSymbol();
            Meta::PerformSerialize(&hash, symbolType, nullptr, *stream);
            Meta::PerformSerialize(child->GetThis(), type, nullptr, *stream);
        }
        return eMetaOp_Succeed;
    }
    std::int32_t count = 0;
    if (!ContainerSerializer::ReadCount(*stream, description, count))
        return eMetaOp_Fail;
    MetaClassDescription* childBase = ::GetMetaClassDescription<DlgChild>();
    ContainerSerializer reader(*stream, description, set->GetChildClassDescription(), count);
    for (std::int32_t i = 0; i < count; ++i) {
        if (!reader.BeginElement())
            break;
        Symbol hash;
        if (!reader.EndPart(Meta::PerformSerialize(&hash, symbolType, nullptr, *stream)))
            break;
        MetaClassDescription* type = MetaClassDescription::FindBySymbol(hash);
        if (type == nullptr || !type->IsA(childBase)) {
            ConsoleLog(0, "Dlg System", "%s: child %d of a child set has the unknown type %016llx\n",
                       stream->GetFullName().c_str(), static_cast<int>(i),
                       static_cast<unsigned long long>(hash.GetCRC()));
            stream->SetErrorFlags(kMetaStreamErrorFailed);
            return eMetaOp_Fail;
        }
        void* created = type->New();
        if (created == nullptr) {
            // The abstract DlgChild itself cannot be made either.
            ConsoleLog(0, "Dlg System", "%s: child %d of a child set cannot be created\n",
                       stream->GetFullName().c_str(), static_cast<int>(i));
            stream->SetErrorFlags(kMetaStreamErrorFailed);
            return eMetaOp_Fail;
        }
        auto* child = static_cast<DlgChild*>(type->CastToBaseClass(created, childBase));
        if (!reader.EndPart(Meta::PerformSerialize(created, type, nullptr, *stream))) {
            delete child;
            break;
        }
        set->AddChild(child);
        reader.EndElement();
    }
    return reader.GetResult();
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
