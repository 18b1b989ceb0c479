#pragma once

#include "containers/Ptr.h"
#include "dlg/runtime/DlgNodeInstance.h"
#include "script/ScriptObject.h"

// A script node reached in a run: starts its text as a script thread, or queues it to run when
// the dialog ends (DlgContext::AddPostExitScriptCall). A blocking node holds the dialog until its
// thread has ended (kind ScriptObject::DeadThread); a non-blocking one lets it go on at once.
// Evaluation runs run and queue nothing. Dropping the instance drops only its reference to the
// thread, which runs on.
class DlgNodeInstanceScript : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    int Update() override;
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;

    ScriptObject* GetScriptThread() const { return mpScriptThread.Get(); }

private:
    Ptr<ScriptObject> mpScriptThread;
};
