#pragma once

#include "chore/DependencyLoader.h"
#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "core/LinkedList.h"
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

#include <boost/unordered_map.hpp>

#include <cstdint>
#include <functional>

// A dialog document (extension "dlog"): its identity, name, the language database of its lines,
// the resources it needs, and its folders and nodes, which it owns (a copy holds copies of them).
// Lookups go through three tables built when the document is read or copied; a document built in
// code calls RebuildTables once its folders and nodes are in place.
//
// Every Dlg joins a process-wide list of documents while it exists (guarded, so documents may be
// made and destroyed on any thread); everything else is main thread only.
class Dlg : public DlgObjIDOwner, public TaskOwner, public ListNode<Dlg> {
public:
    // mFlags: the lines live in an external language database file, not in mLangDB.
    static constexpr std::uint32_t eExternalLanguageDB = 0x4;
    // Chain-context types a chain can have.
    enum { eChainUnspecified = 1, eChainAction = 2, eChainData = 3 };

    struct SymbolHash {
        std::size_t operator()(const Symbol& name) const { return static_cast<std::uint32_t>(name.GetCRC()); }
    };
    using NodesByName = boost::unordered_map<Symbol, DCArray<Ptr<DlgNode>>, SymbolHash>;
    using NodesByID = boost::unordered_map<DlgObjID, Ptr<DlgNode>, DlgObjIDHash>;
    using OwnerIDs = boost::unordered_map<DlgObjID, DlgObjID, DlgObjIDHash>;

    Dlg();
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
    // The last node registered with the id (a later one replaces an earlier one), else null.
    DlgNode* FindNode(const DlgObjID& id) const;
    // The first node registered under the name; more than one writes a warning (with the name's
    // text, which a Symbol does not keep: "").
    DlgNode* FindNodeByName(Symbol name) const;
    // The node (else, only then, the folder) owning the child id; true when one was found.
    bool FindOwner(const DlgObjID& childID, Ptr<DlgNode>& node, Ptr<DlgFolder>& folder) const;
    // The id of the node owning the child; the null id for a folder's child or an unknown one.
    DlgObjID ResolveNodeID(const DlgObjID& childID) const;
    // The id in the node's previous link; the null id when there is no such node.
    DlgObjID GetPrevNodeID(const DlgObjID& nodeID) const;
    Ptr<DlgChild> FindChild(const DlgObjID& id) const;
    // The first child of that name among the nodes with child sets, in node order.
    Ptr<DlgChild> FindChildByName(Symbol name) const;
    // The first node of the outermost chain holding the node or child: the walk goes back along
    // the previous links and out of child chains into their owners' chains. Null, with an error
    // line, when a chain breaks off or the walk takes more steps than there are nodes (a cycle).
    DlgNode* FindChainFirstNode(const DlgObjID& id) const;
    // Calls visit with every node reachable from the start node, each once, depth first: a node,
    // then its child chains in child order, then its next node.
    void VisitDownstream(const DlgObjID& startID, const std::function<void(const DlgObjID&)>& visit) const;
    // eChainAction or eChainData by the last node of that category met downstream of the start
    // node, eChainUnspecified when none is.
    int GetChainContextType(const DlgObjID& startID) const;

    // Appends the node or folder (taking it) and registers it; false (and deleted) without room.
    bool AddNode(DlgNode* node);
    bool AddFolder(DlgFolder* folder);
    // Refills the tables from the folders and nodes.
    void RebuildTables();

    // With eExternalLanguageDB, points mhLangDB at "<name>_<language>.landb" (lower case) unless
    // it names it already, and loads it.
    void SetLanguage(const String& language);
    // SetLanguage on every document with eExternalLanguageDB.
    static void OnGameLanguageChanged(const String& language);
    // The first document whose GetLanguageDB is db, else null.
    static Dlg* FindDlgForLanguageDB(const LanguageDB* db);
    // The cache record of that document when it is loaded, or null
    // (LanguageHooks::mpFindDatabaseOwner: a playing line keeps its dialog loaded).
    static HandleObjectInfo* FindCacheRecordForLanguageDB(LanguageDB* db);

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
    // eMetaOpSetObjectName: the name; 1.
    static MetaOpResult MetaOperation_SetObjectName(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);
    // eMetaOpCollectTyped: the document, then every node through its type, then every folder; 1.
    static MetaOpResult MetaOperation_CollectTyped(void* object, MetaClassDescription* description,
                                                   MetaMemberDescription* member, void* userData);
    // eMetaOpObjectState: the document, every folder, every node; 1 only when all are sound.
    static MetaOpResult MetaOperation_ObjectState(void* object, MetaClassDescription* description,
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
    NodesByName mNodesByName{11};
    NodesByID mNodesByID{11};
    OwnerIDs mOwnerIDs{11};

private:
    void CopyContents(const Dlg& other);
    void RegisterNode(DlgNode* node);
    void ClearTables();
    MetaOpResult SerializeFoldersAndNodes(MetaStream& stream, MetaClassDescription* description);
};
META_TYPE_NAME(Dlg, "class Dlg");
