#pragma once

#include "dlg/data/DlgObjID.h"
#include "dlg/runtime/DlgExecutor.h"
#include "resources/Handle.h"

class Dlg;
class DlgNodeInstance;

// The mix-in of node kinds that run one of their chains as a nested dialog in an executor of
// their own. The kind chooses the chain (SelectNextChain); UpdateOrganized starts it and reports
// through the node's run state whether it still runs (eRunning) or has ended (eDone), so the outer
// dialog waits on the node while the chain runs. Main thread only.
class DlgNodeInstanceOrganizer {
public:
    DlgNodeInstanceOrganizer() = default;
    DlgNodeInstanceOrganizer(const DlgNodeInstanceOrganizer&) = delete;
    DlgNodeInstanceOrganizer& operator=(const DlgNodeInstanceOrganizer&) = delete;
    virtual ~DlgNodeInstanceOrganizer() = default;

    // The first node of the chain to run (null id: nothing to run). chosenChild receives the
    // child whose chain was chosen (null id: none); with visit the kind offers that child to the
    // run's visitors; with markUsed it records the choice for die-off. dlg, when given, holds the
    // node's dialog and may be replaced with the dialog to run the chain in.
    virtual DlgObjID SelectNextChain(int mode, DlgObjID& chosenChild, int visit, bool markUsed, Handle<Dlg>* dlg) = 0;

    // Starts the chosen chain on the node's first update, advances it on later ones; the node's
    // run state. Any outcome but a chain still waiting ends the node, so a chain that stopped or
    // could not start never makes its dialog start it again and again.
    // countExecution false: the kind counted the node itself.
    int UpdateOrganized(DlgNodeInstance& node, bool countExecution = true);

    DlgExecutor mExecutor;
};
