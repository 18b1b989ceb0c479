#pragma once

#include "dlg/data/DlgConditionSet.h"
#include "dlg/data/DlgNode.h"

// Waits until all of its conditions hold (type 13, class flags eClassAction).
class DlgNodeWait : public DlgNode, public DlgConditionSet {
public:
    static constexpr int kType = 13;

    DlgNodeWait() = default;
    DlgNodeWait(const DlgNodeWait&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    const Flags& GetClassFlags() const override;
    int GetType() const override { return kType; }
    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override;

    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(DlgNodeWait, "class DlgNodeWait");
