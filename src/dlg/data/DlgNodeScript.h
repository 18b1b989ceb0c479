#pragma once

#include "core/String.h"
#include "dlg/data/DlgNode.h"
#include "dlg/data/DlgSystem.h"

// Runs a script chunk (type 9, class flags eClassAction).
class DlgNodeScript : public DlgNode {
public:
    static constexpr int kType = 9;

    // Blocking as the script node blocking default stands now.
    DlgNodeScript() : mbBlocking(GetScriptNodeBlockingDefault()) {}
    DlgNodeScript(const DlgNodeScript&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    const Flags& GetClassFlags() const override;
    int GetType() const override { return kType; }
    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override;

    static void RegisterMetaClass(MetaClassDescription* description);

    String mScriptText;
    bool mbBlocking;
    bool mbExecuteOnInstanceRetire = false;
};
META_TYPE_NAME(DlgNodeScript, "class DlgNodeScript");
