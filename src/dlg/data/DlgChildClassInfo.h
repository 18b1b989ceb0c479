#pragma once

#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "core/Symbol.h"

class DlgChild;

// What the child registry knows of one child kind: its name, type id and the type id of the node
// kind that holds such children. Each kind has one record, which its GetClassInfo answers whether
// or not the kind is registered; before registration it holds the empty name and zeros. The
// record does not own the prototype.
struct DlgChildClassInfo {
    DlgChild* mpPrototype = nullptr;
    Symbol mName;
    int mTypeID = 0;
    int mOwnerNodeTypeID = 0;
};

// The record of child type typeID (100 to 107 but 106), null for any other. Main thread only, as
// are the registry functions below.
DlgChildClassInfo* GetDlgChildClassInfoRecord(int typeID);

// The registered child kinds, in registration order.
const DCArray<Ptr<DlgChildClassInfo>>& GetDlgChildClassInfos();
// The first registered child kind of that type id, else null.
Ptr<DlgChildClassInfo> FindChildClassInfoByType(int typeID);
