#include "dlg/runtime/DlgNodeInstanceScript.h"

#include "dlg/data/DlgNodeScript.h"
#include "dlg/runtime/DlgRunServices.h"

int DlgNodeInstanceScript::Update() {
    if (!RunPrologue(true))
        return eStopped;
    if (GetMode() != eModeRun) {
        mRunState = eDone;
        return mRunState;
    }
    if (mRunState == eNotStarted) {
        auto* node = dynamic_cast<DlgNodeScript*>(GetNode());
        if (!mpScriptThread && node != nullptr && !node->mScriptText.empty()) {
            if (node->mbExecuteOnInstanceRetire)
                AddPostExitScriptCall(node->mScriptText);
            else
                mpScriptThread = DlgRunScriptText(node->mScriptText);
        }
        mRunState = node != nullptr && node->mbBlocking ? eRunning : eDone;
    }
    if (mRunState == eRunning && (!mpScriptThread || mpScriptThread->meKind == ScriptObject::DeadThread)) {
        mRunState = eDone;
        mpScriptThread = nullptr;
    }
    return mRunState;
}

void DlgNodeInstanceScript::Accept(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitScript(Ptr<DlgNodeInstanceScript>(this));
}
