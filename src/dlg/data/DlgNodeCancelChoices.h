#pragma once

#include "dlg/data/DlgNode.h"

// Withdraws every choice its dialog run is offering (type 15, class flags eClassAction).
// mCancelGroup is stored and copied; the run does not read it.
class DlgNodeCancelChoices : public DlgNode {
public:
    static constexpr int kType = 15;

    DlgNodeCancelChoices() = default;
    DlgNodeCancelChoices(const DlgNodeCancelChoices&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    const Flags& GetClassFlags() const override;
    int GetType() const override { return kType; }
    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override;

    static void RegisterMetaClass(MetaClassDescription* description);

    int mCancelGroup = 1;
};
META_TYPE_NAME(DlgNodeCancelChoices, "class DlgNodeCancelChoices");
