#pragma once

#include "dlg/data/DlgChildSetConditionalCase.h"
#include "dlg/data/DlgNode.h"

// Runs the chain of the first case whose visibility conditions pass (type 2, class flags 0x62).
// Its cases are the child set "cases".
class DlgNodeConditional : public DlgNode {
public:
    static constexpr int kType = 2;

    DlgNodeConditional();
    DlgNodeConditional(const DlgNodeConditional& other);

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    const Flags& GetClassFlags() const override;
    int GetType() const override { return kType; }
    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override;
    int GetChildSets(DCArray<Ptr<DlgChildSet>>& out) override;
    Ptr<DlgChildSet> GetChildSet() override { return &mCases; }

    static void RegisterMetaClass(MetaClassDescription* description);

    DlgChildSetConditionalCase mCases;
};
META_TYPE_NAME(DlgNodeConditional, "class DlgNodeConditional");
