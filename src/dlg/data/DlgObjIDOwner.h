#pragma once

#include "dlg/data/DlgObjID.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

// The part of a dialog object that holds its identity. Every dialog class overrides the two
// queries for its most-derived type, which is how the registry stores and casts them.
class DlgObjIDOwner {
public:
    DlgObjIDOwner() = default;
    explicit DlgObjIDOwner(const DlgObjID& id) : mDlgObjID(id) {}
    DlgObjIDOwner(const DlgObjIDOwner&) = default;
    DlgObjIDOwner& operator=(const DlgObjIDOwner&) = default;
    virtual ~DlgObjIDOwner() = default;

    virtual MetaClassDescription* GetMetaClassDescription();
    virtual void* GetThis() { return this; }

    DlgObjID& GetID() { return mDlgObjID; }
    const DlgObjID& GetID() const { return mDlgObjID; }

    static void RegisterMetaClass(MetaClassDescription* description);
    // 31 (renew identities): gives the object a fresh id (0), then walks its members with 31,
    // the default visit walk where a member type has none; the walk's result.
    static MetaOpResult MetaOperation_Visit(void* object, MetaClassDescription* description,
                                            MetaMemberDescription* member, void* userData);

    DlgObjID mDlgObjID;
};
META_TYPE_NAME(DlgObjIDOwner, "class DlgObjIDOwner");
