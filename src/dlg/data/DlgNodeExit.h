#pragma once

#include "dlg/data/DlgNode.h"

// Ends the dialog (type 5, class flags eClassAction). Nothing of its own.
class DlgNodeExit : public DlgNode {
public:
    static constexpr int kType = 5;

    DlgNodeExit() = default;
    DlgNodeExit(const DlgNodeExit&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    const Flags& GetClassFlags() const override;
    int GetType() const override { return kType; }
    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override;

    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(DlgNodeExit, "class DlgNodeExit");
