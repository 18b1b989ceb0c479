#pragma once

#include "chore/Chore.h"
#include "dlg/data/DlgNode.h"
#include "resources/Handle.h"

// Starts an idle (type 6, class flags eClassAction), optionally overriding the idle slot's transition
// time and style.
class DlgNodeIdle : public DlgNode {
public:
    static constexpr int kType = 6;
    enum { eUseDefaults = 1, eOverride = 2 };

    DlgNodeIdle() = default;
    DlgNodeIdle(const DlgNodeIdle&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    const Flags& GetClassFlags() const override;
    int GetType() const override { return kType; }
    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override;

    static void RegisterMetaClass(MetaClassDescription* description);

    Handle<Chore> mhIdle;
    int mOverrideOptionTime = eUseDefaults;
    int mOverrideOptionStyle = eUseDefaults;
    float mTransitionTimeOverride = 0.25f;
    int mTransitionStyleOverride = 4;
    int mIdleSlot = 1;
};
META_TYPE_NAME(DlgNodeIdle, "class DlgNodeIdle");
