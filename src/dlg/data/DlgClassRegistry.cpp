#include "dlg/data/DlgClassRegistry.h"

#include "containers/Map.h"
#include "dlg/data/DlgChoice.h"
#include "dlg/data/DlgChoicesChildPost.h"
#include "dlg/data/DlgChoicesChildPre.h"
#include "dlg/data/DlgConditionalCase.h"
#include "dlg/data/DlgFolderChild.h"

namespace {

constexpr int kLastNodeType = 16;
constexpr int kFirstChildType = 100;
constexpr int kLastChildType = 107;

DlgNodeClassInfo* NodeRecords() {
    static DlgNodeClassInfo sRecords[kLastNodeType + 1];
    return sRecords;
}

DlgChildClassInfo* ChildRecords() {
    static DlgChildClassInfo sRecords[kLastChildType - kFirstChildType + 1];
    return sRecords;
}

DCArray<Ptr<DlgNodeClassInfo>>& NodeRegistry() {
    static DCArray<Ptr<DlgNodeClassInfo>> sRegistry;
    return sRegistry;
}

DCArray<Ptr<DlgChildClassInfo>>& ChildRegistry() {
    static DCArray<Ptr<DlgChildClassInfo>> sRegistry;
    return sRegistry;
}

Map<int, Ptr<DlgNodeClassInfo>>& NodeTypeCache() {
    static Map<int, Ptr<DlgNodeClassInfo>> sCache;
    return sCache;
}

// One prototype per kind for the whole program. Kept on the heap and never deleted, so nothing
// depends on the order of destruction at exit.
template <class Kind> Kind* Prototype() {
    static Kind* const sPrototype = new Kind();
    return sPrototype;
}

template <class Kind> void FillNodeKind(const char* name) {
    DlgNodeClassInfo* record = GetDlgNodeClassInfoRecord(Kind::kType);
    record->mName = Symbol(name);
    record->mTypeID = Kind::kType;
    record->mpFactory = GetDlgNodeFactory<Kind>();
    record->mClassFlags = Kind().GetClassFlags();
    record->mpPrototype = Prototype<Kind>();
    NodeRegistry().AppendElement(record);
}

template <class Kind> void FillChildKind(const char* name, int ownerNodeTypeID) {
    DlgChildClassInfo* record = GetDlgChildClassInfoRecord(Kind::kType);
    record->mpPrototype = Prototype<Kind>();
    record->mName = Symbol(name);
    record->mTypeID = Kind::kType;
    record->mOwnerNodeTypeID = ownerNodeTypeID;
    ChildRegistry().AppendElement(record);
}

} // namespace

DlgNodeClassInfo* GetDlgNodeClassInfoRecord(int typeID) {
    return typeID >= 1 && typeID <= kLastNodeType ? &NodeRecords()[typeID] : nullptr;
}

DlgChildClassInfo* GetDlgChildClassInfoRecord(int typeID) {
    if (typeID < kFirstChildType || typeID > kLastChildType || typeID == 106)
        return nullptr;
    return &ChildRecords()[typeID - kFirstChildType];
}

const DCArray<Ptr<DlgNodeClassInfo>>& GetDlgNodeClassInfos() {
    return NodeRegistry();
}

const DCArray<Ptr<DlgChildClassInfo>>& GetDlgChildClassInfos() {
    return ChildRegistry();
}

Ptr<DlgNodeClassInfo> FindNodeClassInfo(Symbol name) {
    for (const Ptr<DlgNodeClassInfo>& info : NodeRegistry()) {
        if (info->mName == name)
            return info;
    }
    return nullptr;
}

Ptr<DlgNodeClassInfo> FindNodeClassInfoByType(int typeID) {
    Map<int, Ptr<DlgNodeClassInfo>>& cache = NodeTypeCache();
    if (const Ptr<DlgNodeClassInfo>* cached = cache.Find(typeID))
        return *cached;
    for (const Ptr<DlgNodeClassInfo>& info : NodeRegistry()) {
        if (info->mTypeID == typeID) {
            cache[typeID] = info;
            return info;
        }
    }
    return nullptr;
}

Ptr<DlgChildClassInfo> FindChildClassInfoByType(int typeID) {
    for (const Ptr<DlgChildClassInfo>& info : ChildRegistry()) {
        if (info->mTypeID == typeID)
            return info;
    }
    return nullptr;
}

void FillDlgClassRegistries() {
    EmptyDlgClassRegistries();
    FillNodeKind<DlgNodeCancelChoices>("Cancel Choices");
    FillNodeKind<DlgNodeChoices>("Choices");
    FillNodeKind<DlgNodeConditional>("Conditional");
    FillNodeKind<DlgNodeChore>("Chore");
    FillNodeKind<DlgNodeExchange>("Exchange");
    FillNodeKind<DlgNodeExit>("Exit");
    FillNodeKind<DlgNodeIdle>("Idle");
    FillNodeKind<DlgNodeJump>("Jump");
    FillNodeKind<DlgNodeLogic>("Logic");
    FillNodeKind<DlgNodeNotes>("Notes");
    FillNodeKind<DlgNodeScript>("Script");
    FillNodeKind<DlgNodeSequence>("Sequence");
    FillNodeKind<DlgNodeParallel>("Parallel");
    FillNodeKind<DlgNodeStart>("Start");
    FillNodeKind<DlgNodeText>("Text");
    FillNodeKind<DlgNodeWait>("Wait");
    FillChildKind<DlgChoice>("Choice", DlgNodeChoices::kType);
    FillChildKind<DlgChoicesChildPre>("Pre-Choice", DlgNodeChoices::kType);
    FillChildKind<DlgChoicesChildPost>("Post-Choice", DlgNodeChoices::kType);
    FillChildKind<DlgConditionalCase>("Case", DlgNodeConditional::kType);
    FillChildKind<DlgNodeSequence::Element>("Element", DlgNodeSequence::kType);
    FillChildKind<DlgNodeParallel::PElement>("PElement", DlgNodeParallel::kType);
}

void EmptyDlgClassRegistries() {
    NodeRegistry().ClearElements();
    ChildRegistry().ClearElements();
}
