#pragma once

#include "dlg/data/DlgChild.h"

// A case of a conditional node (child type 104, label "Case:").
class DlgConditionalCase : public DlgChild {
public:
    static constexpr int kType = 104;

    DlgConditionalCase() = default;
    DlgConditionalCase(const DlgConditionalCase&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    int GetType() const override { return kType; }
    const String& GetTypeLabel() const override;

    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(DlgConditionalCase, "class DlgConditionalCase");
