#include "dlg/data/Dlg.h"

#include "containers/ContainerSerializer.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "dlg/data/DlgTypedElements.h"
#include "meta/CopyAsMostDerived.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

MetaClassDescription* Dlg::GetMetaClassDescription() {
    return ::GetMetaClassDescription<Dlg>();
}

Dlg::Dlg(const Dlg& other)
    : DlgObjIDOwner(other), TaskOwner(other), mName(other.mName), mVersion(other.mVersion),
      mDefFolderID(other.mDefFolderID), mLangDB(other.mLangDB), mProjectID(other.mProjectID),
      mResourcePath(other.mResourcePath), mChronology(other.mChronology), mFlags(other.mFlags),
      mDependencies(other.mDependencies), mhLangDB(other.mhLangDB) {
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
}

void Dlg::CopyContents(const Dlg& other) {
    for (const Ptr<DlgFolder>& folder : other.mFolders) {
        auto* copy = new DlgFolder(*folder);
        if (!mFolders.AppendElement(copy))
            delete copy;
    }
    for (const Ptr<DlgNode>& node : other.mNodes) {
        DlgNode* copy = CopyAsMostDerived(*node);
        if (copy != nullptr && !mNodes.AppendElement(copy))
            delete copy;
    }
}

void Dlg::Clear(bool clearLanguageDB) {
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
    for (int i = mNodes.GetSize() - 1; i >= 0; --i) {
        if (mNodes[i]->mDlgObjID == id)
            return mNodes[i].Get();
    }
    return nullptr;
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
    if (dlg->mFlags.Test(eExternalLanguageDB)) {
        dlg->mLangDB.RemoveFromLoadedList();
        const String external = LanguageDB::MakeLanguageFileName(dlg->mName, GetGameLanguage());
        if (!dlg->mhLangDB.GetObjectName().EqualsNoCase(external)) {
            dlg->mhLangDB = Handle<LanguageDB>(external);
            dlg->mhLangDB.GetObject();
        }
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
        [this](DlgNode* node) {
            if (!mNodes.AppendElement(node))
                delete node;
        });
}
