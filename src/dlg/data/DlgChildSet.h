#pragma once

#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "dlg/data/DlgChild.h"

// The ordered children of one container, of one child kind. The set owns them: clearing or
// destroying it deletes each child, and a copy holds copies of the children (made through their
// own types), never the same ones.
//
// Stored form: the child count (int32), then per child the Symbol of its type name and the child
// through its own type.
class DlgChildSet {
public:
    DlgChildSet() = default;
    DlgChildSet(const DlgChildSet& other);
    DlgChildSet& operator=(const DlgChildSet& other);
    virtual ~DlgChildSet();

    // The description of the child kind the set holds.
    virtual MetaClassDescription* GetChildClassDescription() = 0;
    virtual MetaClassDescription* GetMetaClassDescription();
    virtual void* GetThis() { return this; }

    // Takes ownership of child (appended last).
    void AddChild(DlgChild* child);
    // Deletes every child.
    void ClearChildren();
    int GetNumberOfChildren() const { return mChildren.GetSize(); }
    DlgChild* GetChild(int index) const {
        return index >= 0 && index < mChildren.GetSize() ? mChildren[index].Get() : nullptr;
    }
    // The first child with the id; index gets its position, or -1.
    Ptr<DlgChild> FindChild(const DlgObjID& id, int* index = nullptr) const;
    // The first child whose chain starts at the node id.
    Ptr<DlgChild> FindChildByChainStart(const DlgObjID& id) const;
    // Appends every child's id in order; the number of children.
    int CollectChildIDs(DCArray<DlgObjID>& out) const;

    static void RegisterMetaClass(MetaClassDescription* description);
    // 20: see above. Reading replaces the children once the count is read; a type hash that names no registered child
    // kind fails the stream (what follows cannot be interpreted) with a console line. 1 unless the read failed.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // 28 and 31: the default on the set, then the operation of each child's own type; 1.
    static MetaOpResult MetaOperation_CollectTyped(void* object, MetaClassDescription* description,
                                                   MetaMemberDescription* member, void* userData);
    static MetaOpResult MetaOperation_Visit(void* object, MetaClassDescription* description,
                                            MetaMemberDescription* member, void* userData);
    // 15: each child's own operation eMetaOpObjectState (or the default walk); 1.
    static MetaOpResult MetaOperation_ObjectState(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription* member, void* userData);

    DCArray<Ptr<DlgChild>> mChildren;
};
META_TYPE_NAME(DlgChildSet, "class DlgChildSet");
