#pragma once

#include "dlg/data/DlgCondition.h"
#include "services/Rule.h"

// Holds while its game-logic rule does.
class DlgConditionRule : public DlgCondition {
public:
    DlgConditionRule() = default;
    DlgConditionRule(const DlgConditionRule&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    DlgConditionInstance* CreateInstance() override;

    static void RegisterMetaClass(MetaClassDescription* description);

    Rule mRule;
};
META_TYPE_NAME(DlgConditionRule, "class DlgConditionRule");
