#include "dlg/data/Dlg.h"

#include "containers/ContainerSerializer.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "dlg/data/DlgTypedElements.h"
#include "meta/CopyAsMostDerived.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/ObjCacheMgr.h"

#include <mutex>
#include <unordered_set>
#include <vector>

namespace {

// Every existing document, for the language code's walks.
struct DlgList {
    std::mutex mMutex;
    LinkedList<Dlg> mList;
};

DlgList& GetDlgList() {
    static DlgList* list = new DlgList();
    return *list;
}

bool IsListed(LinkedList<Dlg>& list, Dlg* dlg) {
    for (Dlg* d = list.GetHead(); d != nullptr; d = LinkedList<Dlg>::Next(d)) {
        if (d == dlg)
            return true;
    }
    return false;
}

void JoinDlgList(Dlg* dlg) {
    DlgList& list = GetDlgList();
    std::lock_guard lock(list.mMutex);
    if (!IsListed(list.mList, dlg))
        list.mList.AddTail(dlg);
}

void LeaveDlgList(Dlg* dlg) {
    DlgList& list = GetDlgList();
    std::lock_guard lock(list.mMutex);
    if (IsListed(list.mList, dlg))
        list.mList.Remove(dlg);
}

// Calls visit with each listed document until it answers true. A call may load resources, and
// a load may destroy documents, so each one is checked to be listed still just before its call.
template <class Visit> Dlg* FindListedDlg(Visit visit) {
    DlgList& list = GetDlgList();
    std::vector<Dlg*> snapshot;
    {
        std::lock_guard lock(list.mMutex);
        for (Dlg* d = list.mList.GetHead(); d != nullptr; d = LinkedList<Dlg>::Next(d))
            snapshot.push_back(d);
    }
    for (Dlg* dlg : snapshot) {
        {
            std::lock_guard lock(list.mMutex);
            if (!IsListed(list.mList, dlg))
                continue;
        }
        if (visit(dlg))
            return dlg;
    }
    return nullptr;
}

// Appends the object, which the array's owner takes; deleted when there is no room.
template <class T> bool AppendOwned(DCArray<Ptr<T>>& array, T* object) {
    if (object == nullptr)
        return false;
    if (!array.AppendElement(object)) {
        delete object;
        return false;
    }
    return true;
}

void ChainBroken() {
    ConsoleLog(ConsoleLevel::kMessage, nullptr,
               "Error, node chain ended abruptly when traversing backwards in Dlg::FindChainFirstNode\n");
}

} // namespace

Dlg::Dlg() {
    JoinDlgList(this);
}

MetaClassDescription* Dlg::GetMetaClassDescription() {
    return ::GetMetaClassDescription<Dlg>();
}

Dlg::Dlg(const Dlg& other)
    : DlgObjIDOwner(other), TaskOwner(other), ListNode<Dlg>(), mName(other.mName), mVersion(other.mVersion),
      mDefFolderID(other.mDefFolderID), mLangDB(other.mLangDB), mProjectID(other.mProjectID),
      mResourcePath(other.mResourcePath), mChronology(other.mChronology), mFlags(other.mFlags),
      mDependencies(other.mDependencies), mhLangDB(other.mhLangDB) {
    JoinDlgList(this);
    CopyContents(other);
}

Dlg& Dlg::operator=(const Dlg& other) {
    if (this == &other)
        return *this;
    Clear(false);
    DlgObjIDOwner::operator=(other);
    TaskOwner::operator=(other);
    mName = other.mName;
    mVersion = other.mVersion;
    mDefFolderID = other.mDefFolderID;
    mLangDB = other.mLangDB;
    mProjectID = other.mProjectID;
    mResourcePath = other.mResourcePath;
    mChronology = other.mChronology;
    mFlags = other.mFlags;
    mDependencies = other.mDependencies;
    mhLangDB = other.mhLangDB;
    CopyContents(other);
    return *this;
}

Dlg::~Dlg() {
    Clear(false);
    LeaveDlgList(this);
}

void Dlg::CopyContents(const Dlg& other) {
    for (const Ptr<DlgFolder>& folder : other.mFolders) {
        AddFolder(new DlgFolder(*folder));
    }
    for (const Ptr<DlgNode>& node : other.mNodes) {
        DlgNode* copy = CopyAsMostDerived(*node);
        if (copy != nullptr && !mNodes.AppendElement(copy))
            delete copy;
    }
    RebuildTables();
}

void Dlg::Clear(bool clearLanguageDB) {
    ClearTables();
    for (Ptr<DlgNode>& node : mNodes) {
        DlgNode* doomed = node.Get();
        node = nullptr;
        delete doomed;
    }
    mNodes.ClearElements();
    for (Ptr<DlgFolder>& folder : mFolders) {
        DlgFolder* doomed = folder.Get();
        folder = nullptr;
        delete doomed;
    }
    mFolders.ClearElements();
    if (clearLanguageDB)
        GetLanguageDB()->Clear();
}

Ptr<DlgFolder> Dlg::GetFolder(int index) const {
    return index >= 0 && index < mFolders.GetSize() ? mFolders[index] : nullptr;
}

Ptr<DlgFolder> Dlg::FindFolder(const DlgObjID& id, int* index) const {
    for (int i = 0; i < mFolders.GetSize(); ++i) {
        if (mFolders[i]->mDlgObjID == id) {
            if (index != nullptr)
                *index = i;
            return mFolders[i];
        }
    }
    if (index != nullptr)
        *index = -1;
    return nullptr;
}

DlgNode* Dlg::FindNode(const DlgObjID& id) const {
    auto it = mNodesByID.find(id);
    return it != mNodesByID.end() ? it->second.Get() : nullptr;
}

DlgNode* Dlg::FindNodeByName(Symbol name) const {
    auto it = mNodesByName.find(name);
    if (it == mNodesByName.end() || it->second.IsEmpty())
        return nullptr;
    if (it->second.GetSize() > 1)
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Warning, found > 1 dialog node with name \"\"\n");
    return it->second[0].Get();
}

bool Dlg::FindOwner(const DlgObjID& childID, Ptr<DlgNode>& node, Ptr<DlgFolder>& folder) const {
    node = nullptr;
    folder = nullptr;
    auto it = mOwnerIDs.find(childID);
    if (it == mOwnerIDs.end())
        return false;
    node = FindNode(it->second);
    if (!node)
        folder = FindFolder(it->second);
    return node || folder;
}

DlgObjID Dlg::ResolveNodeID(const DlgObjID& childID) const {
    Ptr<DlgNode> node;
    Ptr<DlgFolder> folder;
    FindOwner(childID, node, folder);
    return node ? node->mDlgObjID : DlgObjID::kNullID;
}

DlgObjID Dlg::GetPrevNodeID(const DlgObjID& nodeID) const {
    const DlgNode* node = FindNode(nodeID);
    return node != nullptr ? node->mPrev.mDlgObjID : DlgObjID::kNullID;
}

Ptr<DlgChild> Dlg::FindChild(const DlgObjID& id) const {
    Ptr<DlgNode> node;
    Ptr<DlgFolder> folder;
    if (!FindOwner(id, node, folder))
        return nullptr;
    if (node) {
        Set<Ptr<DlgChild>> children;
        node->CollectChildren(children);
        for (const Ptr<DlgChild>& child : children) {
            if (child->mDlgObjID == id)
                return child;
        }
        return nullptr;
    }
    return folder->FindChild(id);
}

Ptr<DlgChild> Dlg::FindChildByName(Symbol name) const {
    for (const Ptr<DlgNode>& node : mNodes) {
        if (!node->GetClassFlags().Test(DlgNode::eClassHasChildSets))
            continue;
        if (Ptr<DlgChild> child = node->FindChildByName(name))
            return child;
    }
    return nullptr;
}

DlgNode* Dlg::FindChainFirstNode(const DlgObjID& id) const {
    DlgNode* current = FindNode(id);
    if (current == nullptr) {
        Ptr<DlgNode> owner;
        Ptr<DlgFolder> folder;
        FindOwner(id, owner, folder);
        current = owner.Get();
    }
    // Each step lands on another node; a sound graph never needs more steps than it has nodes.
    const int maxSteps = mNodes.GetSize();
    for (int step = 0; current != nullptr; ++step) {
        if (step > maxSteps)
            break;
        if (current->mFlags.Test(DlgNode::eFirstInChain)) {
            Ptr<DlgNode> owner;
            Ptr<DlgFolder> folder;
            if (!FindOwner(current->GetChainHeadID(), owner, folder))
                break;
            if (folder)
                return current;
            current = owner.Get();
        } else {
            current = FindNode(current->mPrev.mDlgObjID);
            if (current == nullptr) {
                ChainBroken();
                return nullptr;
            }
        }
    }
    if (current != nullptr)
        ChainBroken();
    return nullptr;
}

void Dlg::VisitDownstream(const DlgObjID& startID, const std::function<void(const DlgObjID&)>& visit) const {
    std::vector<DlgNode*> stack;
    std::unordered_set<DlgNode*> seen;
    if (DlgNode* start = FindNode(startID)) {
        stack.push_back(start);
        seen.insert(start);
    }
    DCArray<DlgObjID> next;
    while (!stack.empty()) {
        DlgNode* node = stack.back();
        stack.pop_back();
        const DlgObjID id = node->mDlgObjID;
        visit(id);
        next.ClearElements();
        node->GetNextNodeIDs(next);
        // A node already met is not pushed again, so a cycle in a file ends the walk.
        for (int i = next.GetSize() - 1; i >= 0; --i) {
            DlgNode* successor = FindNode(next[i]);
            if (successor != nullptr && seen.insert(successor).second)
                stack.push_back(successor);
        }
    }
}

int Dlg::GetChainContextType(const DlgObjID& startID) const {
    int type = eChainUnspecified;
    VisitDownstream(startID, [&](const DlgObjID& id) {
        if (const DlgNode* node = FindNode(id)) {
            const Flags& flags = node->GetClassFlags();
            if (flags.Test(DlgNode::eClassAction))
                type = eChainAction;
            else if (flags.Test(DlgNode::eClassData))
                type = eChainData;
        }
    });
    return type;
}

bool Dlg::AddNode(DlgNode* node) {
    if (!AppendOwned(mNodes, node))
        return false;
    RegisterNode(node);
    return true;
}

bool Dlg::AddFolder(DlgFolder* folder) {
    return AppendOwned(mFolders, folder);
}

void Dlg::RegisterNode(DlgNode* node) {
    mNodesByID[node->mDlgObjID] = node;
    mNodesByName[node->mName].AppendElement(node);
}

void Dlg::ClearTables() {
    mOwnerIDs.clear();
    mNodesByName.clear();
    mNodesByID.clear();
}

void Dlg::RebuildTables() {
    ClearTables();
    for (const Ptr<DlgNode>& node : mNodes)
        RegisterNode(node.Get());
    for (const Ptr<DlgFolder>& folder : mFolders) {
        for (const Ptr<DlgChild>& child : folder->mChildren)
            mOwnerIDs[child->mDlgObjID] = folder->mDlgObjID;
    }
    for (const Ptr<DlgNode>& node : mNodes) {
        if (!node->GetClassFlags().Test(DlgNode::eClassHasChildSets))
            continue;
        Set<Ptr<DlgChild>> children;
        node->CollectChildren(children);
        for (const Ptr<DlgChild>& child : children)
            mOwnerIDs[child->mDlgObjID] = node->mDlgObjID;
    }
}

void Dlg::SetLanguage(const String& language) {
    if (!mFlags.Test(eExternalLanguageDB))
        return;
    const String external = LanguageDB::MakeLanguageFileName(mName, language);
    if (mhLangDB.GetObjectName().EqualsNoCase(external))
        return;
    mhLangDB = Handle<LanguageDB>(external);
    mhLangDB.GetObject();
}

void Dlg::OnGameLanguageChanged(const String& language) {
    FindListedDlg([&](Dlg* dlg) {
        if (dlg->mFlags.Test(eExternalLanguageDB))
            dlg->SetLanguage(language);
        return false;
    });
}

Dlg* Dlg::FindDlgForLanguageDB(const LanguageDB* db) {
    return FindListedDlg([&](Dlg* dlg) { return dlg->GetLanguageDB() == db; });
}

HandleObjectInfo* Dlg::FindCacheRecordForLanguageDB(LanguageDB* db) {
    Dlg* dlg = FindDlgForLanguageDB(db);
    ObjCacheMgr* cache = ObjCacheMgr::Get();
    HandleObjectInfo* record = dlg != nullptr && cache != nullptr ? cache->FindObjectInfoByObject(dlg) : nullptr;
    return record != ObjCacheMgr::GetNullObjectInfo() ? record : nullptr;
}

LanguageDB* Dlg::GetLanguageDB() {
    if (mFlags.Test(eExternalLanguageDB) && !mhLangDB.IsEmpty()) {
        if (LanguageDB* external = mhLangDB.GetObject())
            return external;
    }
    return &mLangDB;
}

void Dlg::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Dlg> b(description);
    b.Flags(kMetaClassSetOnly8).Extension("dlog");
    b.BaseClass<DlgObjIDOwner>("Baseclass_DlgObjIDOwner", kMetaMemberSetOnly20);
    b.BaseClass<TaskOwner>("Baseclass_TaskOwner");
    b.Member<&Dlg::mName>("mName", kMetaMemberSetOnly20);
    b.Member<&Dlg::mVersion>("mVersion", kMetaMemberSetOnly20);
    b.Member<&Dlg::mDefFolderID>("mDefFolderID", kMetaMemberSetOnly20);
    b.Member<&Dlg::mLangDB>("mLangDB", kMetaMemberSetOnly20);
    b.Member<&Dlg::mProjectID>("mProjectID", kMetaMemberSetOnly20);
    b.Member<&Dlg::mResourcePath>("mResourcePath", kMetaMemberSetOnly20);
    b.Member<&Dlg::mChronology>("mChronology");
    b.Member<&Dlg::mFlags>("mFlags", kMetaMemberSetOnly20);
    b.Member<&Dlg::mDependencies>("mDependencies", kMetaMemberSetOnly20);
    b.Operation<eMetaOpSerialize>(&Dlg::MetaOperation_Serialize);
    b.Operation<eMetaOpCollectTyped>(&Dlg::MetaOperation_CollectTyped);
    b.Operation<eMetaOpSetObjectName>(&Dlg::MetaOperation_SetObjectName);
    b.Operation<eMetaOpObjectState>(&Dlg::MetaOperation_ObjectState);
}

MetaOpResult Dlg::MetaOperation_SetObjectName(void* object, MetaClassDescription*, MetaMemberDescription*,
                                              void* userData) {
    auto* dlg = static_cast<Dlg*>(object);
    auto* name = static_cast<String*>(userData);
    if (dlg == nullptr || name == nullptr)
        return eMetaOp_Fail;
    dlg->mName = *name;
    return eMetaOp_Succeed;
}

MetaOpResult Dlg::MetaOperation_CollectTyped(void* object, MetaClassDescription* description,
                                             MetaMemberDescription* member, void* userData) {
    auto* dlg = static_cast<Dlg*>(object);
    Meta::MetaOperation_CollectTyped(object, description, member, userData);
    if (dlg == nullptr)
        return eMetaOp_Succeed;
    for (Ptr<DlgNode>& node : dlg->mNodes)
        Meta::PerformOperation(node->GetThis(), node->GetMetaClassDescription(), nullptr, eMetaOpCollectTyped,
                               userData);
    for (Ptr<DlgFolder>& folder : dlg->mFolders)
        Meta::PerformOperation(folder.Get(), ::GetMetaClassDescription<DlgFolder>(), nullptr, eMetaOpCollectTyped,
                               userData);
    return eMetaOp_Succeed;
}

MetaOpResult Dlg::MetaOperation_ObjectState(void* object, MetaClassDescription* description,
                                            MetaMemberDescription* member, void* userData) {
    auto* dlg = static_cast<Dlg*>(object);
    if (dlg == nullptr)
        return eMetaOp_Fail;
    bool ok = Meta::MetaOperation_ObjectState(object, description, member, userData) != eMetaOp_Fail;
    for (Ptr<DlgFolder>& folder : dlg->mFolders)
        ok &= Meta::PerformOperation(folder.Get(), ::GetMetaClassDescription<DlgFolder>(), nullptr, eMetaOpObjectState,
                                     userData) != eMetaOp_Fail;
    for (Ptr<DlgNode>& node : dlg->mNodes)
        ok &= Meta::MetaOperation_ObjectState(node->GetThis(), node->GetMetaClassDescription(), nullptr, userData) !=
              eMetaOp_Fail;
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult Dlg::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                          MetaMemberDescription* member, void* userData) {
    auto* dlg = static_cast<Dlg*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (dlg == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    if (stream->IsRead())
        dlg->Clear(true);
    bool ok = Meta::MetaOperation_Serialize(object, description, member, userData) != eMetaOp_Fail;
    ok &= dlg->SerializeFoldersAndNodes(*stream, description) != eMetaOp_Fail;
    ok &= !stream->HasFailed();
    if (stream->IsWrite())
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    if (!ok) {
        // Half a graph would run wrong: nothing of a failed read is kept.
        dlg->Clear(false);
        return eMetaOp_Fail;
    }
    dlg->RebuildTables();
    if (dlg->mFlags.Test(eExternalLanguageDB)) {
        dlg->mLangDB.RemoveFromLoadedList();
        dlg->SetLanguage(GetGameLanguage());
    }
    return eMetaOp_Succeed;
}

MetaOpResult Dlg::SerializeFoldersAndNodes(MetaStream& stream, MetaClassDescription* description) {
    MetaClassDescription* folderType = ::GetMetaClassDescription<DlgFolder>();
    if (stream.IsWrite()) {
        bool ok = ContainerSerializer::WriteCount(stream, mFolders.GetSize());
        for (Ptr<DlgFolder>& folder : mFolders)
            ok &= ContainerSerializer::SerializeElement(folder.Get(), folderType, stream) != eMetaOp_Fail;
        ok &= DlgTypedElements::Write(stream, mNodes) != eMetaOp_Fail;
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    std::int32_t count = 0;
    if (!ContainerSerializer::ReadCount(stream, description, count))
        return eMetaOp_Fail;
    {
        ContainerSerializer reader(stream, description, folderType, count);
        for (std::int32_t i = 0; i < count; ++i) {
            if (!reader.BeginElement())
                break;
            auto* folder = new DlgFolder();
            if (!reader.EndPart(ContainerSerializer::SerializeElement(folder, folderType, stream))) {
                delete folder;
                break;
            }
            if (!mFolders.AppendElement(folder)) {
                delete folder;
                reader.FailNoMemory(i);
                break;
            }
            reader.EndElement();
        }
        if (reader.GetResult() == eMetaOp_Fail)
            return eMetaOp_Fail;
    }
    return DlgTypedElements::Read<DlgNode>(
        stream, description, ::GetMetaClassDescription<DlgNode>(), "node", "dialog", [] {},
        [this](DlgNode* node) { AddNode(node); });
}
