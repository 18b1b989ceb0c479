#pragma once

#include "dlg/data/DlgNode.h"
#include "services/Rule.h"

// Evaluates a game-logic rule (type 8, class flags eClassAction).
class DlgNodeLogic : public DlgNode {
public:
    static constexpr int kType = 8;

    DlgNodeLogic() = default;
    DlgNodeLogic(const DlgNodeLogic&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    const Flags& GetClassFlags() const override;
    int GetType() const override { return kType; }
    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override;

    static void RegisterMetaClass(MetaClassDescription* description);

    Rule mRule;
};
META_TYPE_NAME(DlgNodeLogic, "class DlgNodeLogic");
