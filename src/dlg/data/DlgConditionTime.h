#pragma once

#include "dlg/data/DlgCondition.h"

// Holds for a time: mSeconds when timed, for ever when indefinite.
class DlgConditionTime : public DlgCondition {
public:
    enum { eTimed = 1, eIndefinitely = 2 };

    DlgConditionTime() = default;
    DlgConditionTime(const DlgConditionTime&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    DlgConditionInstance* CreateInstance() override;

    static void RegisterMetaClass(MetaClassDescription* description);

    int mDurationClass = eTimed;
    float mSeconds = 1.0f;
};
META_TYPE_NAME(DlgConditionTime, "class DlgConditionTime");
