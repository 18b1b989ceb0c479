#pragma once

#include "dlg/data/DlgConditionSet.h"
#include "dlg/data/DlgNode.h"

// Waits until all of its conditions hold (type 13, class flags 0x01).
//
// Description "class DlgNodeWait" (type flags 0x8): "Baseclass_DlgNode" (0x10),
// "Baseclass_DlgConditionSet" (0x10); nothing else.
class DlgNodeWait : public DlgNode, public DlgConditionSet {
public:
    static constexpr int kType = 13;

    DlgNodeWait() = default;
    DlgNodeWait(const DlgNodeWait&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    const Flags& GetClassFlags() const override;
    int GetType() const override { return kType; }

    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(DlgNodeWait, "class DlgNodeWait");
