#pragma once

#include "chore/DependencyLoader.h"
#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "core/String.h"
#include "dlg/data/DlgFolder.h"
#include "dlg/data/DlgNode.h"
#include "dlg/data/DlgObjID.h"
#include "dlg/data/DlgObjIDOwner.h"
#include "dlg/data/TaskOwner.h"
#include "language/LanguageDB.h"
#include "meta/Flags.h"
#include "meta/Long32.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "resources/Handle.h"

#include <cstdint>

// A dialog document (extension "dlog"): its identity, name, the language database of its lines,
// the resources it needs, and its folders and nodes, which it owns (a copy holds copies of them).
class Dlg : public DlgObjIDOwner, public TaskOwner {
public:
    // mFlags: the lines live in an external language database file, not in mLangDB.
    static constexpr std::uint32_t eExternalLanguageDB = 0x4;

    Dlg() = default;
    Dlg(const Dlg& other);
    Dlg& operator=(const Dlg& other);
    ~Dlg() override;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }

    // The external database when eExternalLanguageDB is set and it loads, else mLangDB.
    LanguageDB* GetLanguageDB();

    // Deletes every node and folder; with clearLanguageDB also empties GetLanguageDB().
    void Clear(bool clearLanguageDB);
    // The folder at index, null outside the folders.
    Ptr<DlgFolder> GetFolder(int index) const;
    // The first folder with the id; index gets its position, or -1.
    Ptr<DlgFolder> FindFolder(const DlgObjID& id, int* index = nullptr) const;
    // The last node read with the id (a later one replaces an earlier one), else null.
    DlgNode* FindNode(const DlgObjID& id) const;

    static void RegisterMetaClass(MetaClassDescription* description);
    // eMetaOpSerialize: reading first deletes the folders and nodes and empties the language
    // database; then the members by the default walk, the folder count and each folder, the node
    // count and each node as its type's Symbol and the node. Any failure of a read (a member, a
    // record of an unknown type, a count the data cannot hold, a damaged folder or node) fails it
    // whole: no folder or node of it is kept. After reading with
    // eExternalLanguageDB the embedded database leaves the list of loaded databases and the
    // external one is named "<name>_<game language>.landb" and loaded.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    String mName;
    std::int32_t mVersion = 0;
    DlgObjID mDefFolderID;
    LanguageDB mLangDB;
    ulong32 mProjectID = 0;
    String mResourcePath;
    std::int32_t mChronology = 0;
    Flags mFlags;
    DependencyLoader<1> mDependencies;
    Handle<LanguageDB> mhLangDB; // not stored: the external database
    // Not members of the description: the serialise operation stores them.
    DCArray<Ptr<DlgNode>> mNodes;
    DCArray<Ptr<DlgFolder>> mFolders;

private:
    void CopyContents(const Dlg& other);
    MetaOpResult SerializeFoldersAndNodes(MetaStream& stream, MetaClassDescription* description);
};
META_TYPE_NAME(Dlg, "class Dlg");
