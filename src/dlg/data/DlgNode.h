#pragma once

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Ptr.h"
#include "containers/Set.h"
#include "containers/WeakPointerID.h"
#include "core/Symbol.h"
#include "dlg/data/DlgChildSet.h"
#include "dlg/data/DlgNodeClassInfo.h"
#include "dlg/data/DlgNodeLink.h"
#include "dlg/data/DlgObjIDOwner.h"
#include "dlg/data/DlgObjectPropsOwner.h"
#include "dlg/data/DlgStatePropKeyOwner.h"
#include "dlg/data/DlgVisibilityConditions.h"
#include "dlg/data/TaskOwner.h"
#include "language/LanguageResProxy.h"
#include "meta/Flags.h"

#include <cstddef>

class Dlg;
class DlgContext;
class DlgNodeInstance;

// A node of a dialog chain. Abstract: each kind gives its type id and class flags, and a kind
// that owns child sets holds them as members and enters them into mChildSets by name when it is
// constructed (also when copied), so the map always names the node's own sets and owns nothing.
//
//
// Nodes live on the engine heap, like those the registry makes.
class DlgNode : public WeakPointerID,
                public DlgObjIDOwner,
                public DlgObjectPropsOwner,
                public DlgStatePropKeyOwner,
                public TaskOwner,
                public DlgVisibilityConditionsOwner {
public:
    enum : std::uint32_t { eFirstInChain = 0x4 };
    enum : std::uint32_t { eClassAction = 0x1, eClassData = 0x4, eClassHasChildSets = 0x20 };

    ~DlgNode() override;
    DlgNode& operator=(const DlgNode&) = delete;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }

    // An unspecified chain-context type (1) becomes 2 for an action kind, else 3 for a data
    // kind; then the parents of the property sets.
    virtual bool Initialize();
    // Inserts the language proxies of the node's lines; how many the kind holds (0 for most).
    virtual int CollectLanguageResProxies(Set<LanguageResProxy*>& out);
    virtual const Flags& GetClassFlags() const = 0;
    virtual int GetType() const = 0;
    // The kind's record, filled or not (the registries need not hold it).
    virtual Ptr<DlgNodeClassInfo> GetClassInfo() const { return GetDlgNodeClassInfoRecord(GetType()); }
    // Appends the node's child sets in the kind's order; the array's count afterwards (0 and
    // untouched for a leaf kind).
    virtual int GetChildSets(DCArray<Ptr<DlgChildSet>>& out);
    virtual Ptr<DlgChildSet> GetChildSet() { return nullptr; }
    // The node's run-time instance in a running context (dlg empty: the parent's document), its
    // Initialize done. Null for a kind whose instance is not built yet: a run reaching it ends.
    virtual Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg);

    // Kind 1: the groups of the dialog system settings' user map that apply to this object; kind 2:
    // those of the production map; nothing without settings or for other kinds.
    void CollectParentProps(int kind, Set<Handle<PropertySet>>& out) override;

    // With bit 0x4 of mFlags, the chain head in mPrev; else the null id.
    const DlgObjID& GetChainHeadID() const;
    void AddChildSet(Symbol name, const Ptr<DlgChildSet>& set) { mChildSets[name] = set; }
    Ptr<DlgChildSet> FindChildSet(Symbol name) const;
    // Inserts every set of the map; the number of map entries.
    int CollectChildSets(Set<Ptr<DlgChildSet>>& out) const;
    // The child with the id, searched set by set in map order. setName gets the map name of its
    // set and index its position there; the empty Symbol and -1 when there is none.
    Ptr<DlgChild> FindChild(const DlgObjID& id, Symbol& setName, int* index = nullptr) const;
    // The first child, in map order then set order, with that name.
    Ptr<DlgChild> FindChildByName(Symbol name) const;
    // The node's own id first when asked, then every child's id in map order; the number appended.
    int CollectChildIDs(DCArray<DlgObjID>& out, bool includeOwnID) const;
    // Inserts every child of every set; true when some set had a child.
    bool CollectChildren(Set<Ptr<DlgChild>>& out) const;
    // The node's successors: the first node of each child's chain (sets in GetChildSets order),
    // then mNext; null ids are left out. The number appended.
    int GetNextNodeIDs(DCArray<DlgObjID>& out);

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;
    static void* operator new(std::size_t, void* memory) noexcept { return memory; }
    static void operator delete(void*, void*) noexcept {}

    static void RegisterMetaClass(MetaClassDescription* description);
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    DlgNodeLink mPrev;
    DlgNodeLink mNext;
    Map<Symbol, Ptr<DlgChildSet>> mChildSets; // run time only; names the kind's member sets
    Symbol mName;
    Flags mFlags;
    int mChainContextTypeID = 1;

protected:
    explicit DlgNode(int chainContextTypeID = 1);
    // Copies every base and member but the child-set map, which the kind fills with its own sets.
    DlgNode(const DlgNode& other);
};
META_TYPE_NAME(DlgNode, "class DlgNode");
