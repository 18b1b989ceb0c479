#include "dlg/data/DlgNode.h"

#include "dlg/data/DlgHeap.h"
#include "dlg/data/DlgSystemSettings.h"
#include "dlg/runtime/DlgNodeInstance.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"

DlgNode::DlgNode(int chainContextTypeID)
    : mPrev(DlgObjID(), chainContextTypeID), mNext(DlgObjID(), chainContextTypeID),
      mChainContextTypeID(chainContextTypeID) {}

DlgNode::DlgNode(const DlgNode& other)
    : WeakPointerID(other), DlgObjIDOwner(other), DlgObjectPropsOwner(other), DlgStatePropKeyOwner(other),
      TaskOwner(other), DlgVisibilityConditionsOwner(other), mPrev(other.mPrev), mNext(other.mNext), mName(other.mName),
      mFlags(other.mFlags), mChainContextTypeID(other.mChainContextTypeID) {}

DlgNode::~DlgNode() {
    mChildSets.clear();
}

MetaClassDescription* DlgNode::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNode>();
}

bool DlgNode::Initialize() {
    if (mChainContextTypeID == 1) {
        const Flags& flags = GetClassFlags();
        int type = 1;
        if (flags.Test(eClassAction))
            type = 2;
        else if (flags.Test(eClassData))
            type = 3;
        if (type != 1) {
            mChainContextTypeID = type;
            mPrev.mRequiredCCType = type;
            mNext.mRequiredCCType = type;
        }
    }
    return RefreshAllParents();
}

int DlgNode::CollectLanguageResProxies(Set<LanguageResProxy*>&) {
    return 0;
}

int DlgNode::GetChildSets(DCArray<Ptr<DlgChildSet>>&) {
    return 0;
}

void DlgNode::CollectParentProps(int kind, Set<Handle<PropertySet>>& out) {
    if (DlgSystemSettings* settings = FindDlgSystemSettings()) {
        if (const DlgObjectPropsMap* map = settings->GetPropsMap(kind))
            map->CollectNodeParentProps(*this, out);
    }
}

const DlgObjID& DlgNode::GetChainHeadID() const {
    return mFlags.Test(eFirstInChain) ? mPrev.mDlgObjID : DlgObjID::kNullID;
}

Ptr<DlgChildSet> DlgNode::FindChildSet(Symbol name) const {
    const Ptr<DlgChildSet>* set = mChildSets.Find(name);
    return set != nullptr ? *set : nullptr;
}

int DlgNode::CollectChildSets(Set<Ptr<DlgChildSet>>& out) const {
    for (const auto& [name, set] : mChildSets)
        out.insert(set);
    return static_cast<int>(mChildSets.size());
}

Ptr<DlgChild> DlgNode::FindChild(const DlgObjID& id, Symbol& setName, int* index) const {
    setName = Symbol();
    if (index != nullptr)
        *index = -1;
    for (const auto& [name, set] : mChildSets) {
        int position = -1;
        if (Ptr<DlgChild> child = set->FindChild(id, &position)) {
            setName = name;
            if (index != nullptr)
                *index = position;
            return child;
        }
    }
    return nullptr;
}

Ptr<DlgChild> DlgNode::FindChildByName(Symbol name) const {
    for (const auto& [setName, set] : mChildSets) {
        for (const Ptr<DlgChild>& child : set->mChildren) {
            if (child->mName == name)
                return child;
        }
    }
    return nullptr;
}

int DlgNode::CollectChildIDs(DCArray<DlgObjID>& out, bool includeOwnID) const {
    int appended = 0;
    if (includeOwnID) {
        out.AppendElement(mDlgObjID);
        ++appended;
    }
    for (const auto& [name, set] : mChildSets)
        appended += set->CollectChildIDs(out);
    return appended;
}

bool DlgNode::CollectChildren(Set<Ptr<DlgChild>>& out) const {
    bool any = false;
    for (const auto& [name, set] : mChildSets) {
        for (const Ptr<DlgChild>& child : set->mChildren) {
            out.insert(child);
            any = true;
        }
    }
    return any;
}

int DlgNode::GetNextNodeIDs(DCArray<DlgObjID>& out) {
    int appended = 0;
    DCArray<Ptr<DlgChildSet>> sets;
    GetChildSets(sets);
    for (const Ptr<DlgChildSet>& set : sets) {
        for (const Ptr<DlgChild>& child : set->mChildren) {
            if (child->mLink.mDlgObjID != DlgObjID::kNullID) {
                out.AppendElement(child->mLink.mDlgObjID);
                ++appended;
            }
        }
    }
    if (mNext.mDlgObjID != DlgObjID::kNullID) {
        out.AppendElement(mNext.mDlgObjID);
        ++appended;
    }
    return appended;
}

void* DlgNode::operator new(std::size_t bytes) {
    return DlgHeapAlloc(bytes);
}

void DlgNode::operator delete(void* block) noexcept {
    EngineHeap::Free(block);
}

void DlgNode::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<DlgNode> b(description);
    b.Flags(kMetaClassSetOnly8);
    b.BaseClass<DlgObjIDOwner>(MetaBaseClassMemberName<DlgObjIDOwner>::kName.c_str(), kMetaMemberSetOnly20);
    b.BaseClass<DlgVisibilityConditionsOwner>();
    b.BaseClass<DlgObjectPropsOwner>();
    b.BaseClass<TaskOwner>();
    b.Member<&DlgNode::mPrev>("mPrev", kMetaMemberSetOnly20);
    b.Member<&DlgNode::mNext>("mNext", kMetaMemberSetOnly20);
    b.Member<&DlgNode::mName>("mName", kMetaMemberSetOnly20);
    b.Member<&DlgNode::mFlags>("mFlags", kMetaMemberSetOnly20);
    b.Member<&DlgNode::mChainContextTypeID>("mChainContextTypeID", kMetaMemberSetOnly20);
    b.Operation<eMetaOpSerialize>(&DlgNode::MetaOperation_Serialize);
}

MetaOpResult DlgNode::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                              MetaMemberDescription* member, void* userData) {
    return Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail ? eMetaOp_Succeed
                                                                                                : eMetaOp_Fail;
}

Ptr<DlgNodeInstance> DlgNode::CreateInstance(const Ptr<DlgContext>& /*parent*/, const Handle<Dlg>& /*dlg*/) {
    return nullptr;
}
