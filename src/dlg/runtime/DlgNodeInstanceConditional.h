#pragma once

#include "containers/Map.h"
#include "containers/Ptr.h"
#include "dlg/data/DlgObjID.h"
#include "dlg/runtime/DlgChildInstance.h"
#include "dlg/runtime/DlgNodeInstance.h"
#include "dlg/runtime/DlgNodeInstanceOrganizer.h"
#include "meta/MetaName.h"

class DlgConditionalCase;
class DlgNodeConditional;

// The run-time instance of one case of a conditional node: a child instance with nothing of its
// own.
class DlgConditionalCaseInstance : public DlgChildInstance {
public:
    using DlgChildInstance::DlgChildInstance;
};
META_TYPE_NAME(DlgConditionalCaseInstance, "class DlgConditionalCaseInstance");

// A conditional node in a run: the first case whose conditions pass has its chain run as a nested
// dialog in the node's own executor, and the node is done when that chain has ended (at once when
// no case passes). A case flagged to die off is marked used when a real run (mode 1 or 3) selects
// it; a look-ahead selects the same case and marks nothing.
//
// The case-instance map exists only at run time: it has no description of its own and is never
// stored. Its entries hold references: setting a value takes the new one before dropping the old,
// setting none drops it, and removing an entry or destroying the map drops each.
class DlgNodeInstanceConditional : public DlgNodeInstance, public DlgNodeInstanceOrganizer {
public:
    using CaseInstanceMap = Map<DlgObjID, Ptr<DlgConditionalCaseInstance>, DlgObjIDLess>;

    DlgNodeInstanceConditional(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node);

    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    void Initialize() override;
    int Update() override;
    void CreateChildInstance(Ptr<DlgChildInstance>& out, const DlgObjID& childID) override;
    void Stop() override;
    void GetSubInstance(Ptr<DlgInstance>& out) override;
    bool IsOrganized(DlgObjID& childID) override;

    DlgObjID SelectNextChain(int mode, DlgObjID& chosenChild, int visit, bool markUsed, Handle<Dlg>* dlg) override;

    // A case instance for every case, by case id (built again on every visit).
    void BuildCaseInstances();
    // Whether the case passes now; true when the node, the case or its instance is gone.
    bool IsCaseVisible(const DlgObjID& caseID);

    CaseInstanceMap mCaseInstances;

private:
    DlgNodeConditional* GetConditional() const;
};
