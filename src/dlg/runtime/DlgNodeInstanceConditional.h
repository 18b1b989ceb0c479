#pragma once

#include "containers/Map.h"
#include "containers/Ptr.h"
#include "dlg/data/DlgObjID.h"
#include "dlg/runtime/DlgChildInstance.h"
#include "meta/MetaName.h"

// The run-time instance of one case of a conditional node: a child instance with nothing of its
// own.
class DlgConditionalCaseInstance : public DlgChildInstance {
public:
    using DlgChildInstance::DlgChildInstance;
};
META_TYPE_NAME(DlgConditionalCaseInstance, "class DlgConditionalCaseInstance");

// The run-time instance of a conditional node. So far only its case instances by case id. The
// map exists only at run time: it has no description of its own and is never stored. Its
// entries hold references: setting a value takes the new one before dropping the old, setting
// none drops it, and removing an entry or destroying the map drops each.
class DlgNodeInstanceConditional {
public:
    using CaseInstanceMap = Map<DlgObjID, Ptr<DlgConditionalCaseInstance>, DlgObjIDLess>;

    CaseInstanceMap mCaseInstances;
};
