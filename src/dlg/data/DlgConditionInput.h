#pragma once

#include "dlg/data/DlgCondition.h"

// Holds once the player gives input. Stores exactly its DlgCondition part.
class DlgConditionInput : public DlgCondition {
public:
    DlgConditionInput() = default;
    DlgConditionInput(const DlgConditionInput&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    DlgConditionInstance* CreateInstance() override;

    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(DlgConditionInput, "class DlgConditionInput");
