#include "dlg/runtime/DlgNodeInstanceOrganizer.h"

#include "dlg/runtime/DlgInstance.h"
#include "dlg/runtime/DlgNodeInstance.h"

int DlgNodeInstanceOrganizer::UpdateOrganized(DlgNodeInstance& node, bool countExecution) {
    bool started = false;
    if (node.mRunState == DlgNodeInstance::eNotStarted) {
        const int mode = node.GetMode();
        if (countExecution && node.CountsExecutions() && node.GetNode() != nullptr)
            node.IncrementExecutionCount(node.GetNode()->GetID());
        Handle<Dlg> dlg = node.GetDlg();
        DlgObjID chosen;
        const DlgObjID start = SelectNextChain(mode, chosen, 1, node.CountsExecutions(), &dlg);
        if (start.IsNull()) {
            node.mRunState = DlgNodeInstance::eDone;
        } else {
            const Handle<Dlg> previous = node.GetDlg();
            node.SetDlg(dlg);
            const int id = mExecutor.RunDlg(Ptr<DlgContext>(&node), start, true);
            node.SetDlg(previous);
            started = true;
            const Ptr<DlgInstance> chain = id != -1 ? mExecutor.FindDlgInstance(id) : Ptr<DlgInstance>();
            node.mRunState = chain && chain->GetState() == DlgInstance::eWaiting ? DlgNodeInstance::eRunning
                                                                                 : DlgNodeInstance::eDone;
        }
    }
    if (node.mRunState == DlgNodeInstance::eRunning) {
        if (mExecutor.GetInstanceCount() > 0 && !started)
            mExecutor.Update();
        if (mExecutor.GetInstanceCount() == 0)
            node.mRunState = DlgNodeInstance::eDone;
    }
    return node.mRunState;
}
