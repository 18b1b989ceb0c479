#pragma once

#include "dlg/data/DlgNode.h"

// Where a dialog starts (type 11, class flags 0x42). Nothing of its own.
class DlgNodeStart : public DlgNode {
public:
    static constexpr int kType = 11;

    DlgNodeStart() = default;
    DlgNodeStart(const DlgNodeStart&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    const Flags& GetClassFlags() const override;
    int GetType() const override { return kType; }
    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override;

    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(DlgNodeStart, "class DlgNodeStart");
