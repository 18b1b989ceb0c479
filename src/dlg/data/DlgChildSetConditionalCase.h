#pragma once

#include "dlg/data/DlgChildSet.h"

// The cases of a conditional node.
class DlgChildSetConditionalCase : public DlgChildSet {
public:
    DlgChildSetConditionalCase() = default;
    DlgChildSetConditionalCase(const DlgChildSetConditionalCase&) = default;
    DlgChildSetConditionalCase& operator=(const DlgChildSetConditionalCase&) = default;

    MetaClassDescription* GetChildClassDescription() override;
    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }

    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(DlgChildSetConditionalCase, "class DlgChildSetConditionalCase");
