#pragma once

#include "containers/Set.h"
#include "dlg/data/DlgObjectProps.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "resources/Handle.h"

class PropertySet;

// The property sets of a dialog node or child, whose user (1) and production (2) sets take
// their parents from what the owner's CollectParentProps names.
class DlgObjectPropsOwner {
public:
    DlgObjectPropsOwner() = default;
    DlgObjectPropsOwner(const DlgObjectPropsOwner&) = default;
    DlgObjectPropsOwner& operator=(const DlgObjectPropsOwner&) = default;
    virtual ~DlgObjectPropsOwner() = default;

    // Adds to out the property sets that should be parents of this object's set of the kind.
    virtual void CollectParentProps(int kind, Set<Handle<PropertySet>>& out) = 0;

    // The kind's set loses its parents and gets those CollectParentProps names now; a set is made
    // only when there is a parent to give it. True.
    bool RefreshParents(int kind);
    // Kinds 1 and 2.
    bool RefreshAllParents();

    static void RegisterMetaClass(MetaClassDescription* description);
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    DlgObjectProps mDlgObjectProps;
};
META_TYPE_NAME(DlgObjectPropsOwner, "class DlgObjectPropsOwner");
