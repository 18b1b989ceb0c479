#pragma once

#include "core/Symbol.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgNode.h"
#include "resources/Handle.h"

// Continues at another node, by link or by name, in this dialog or another (type 7, class flags 0x02).
class DlgNodeJump : public DlgNode {
public:
    static constexpr int kType = 7;
    enum { eToName = 1, eToParent = 2 };
    enum { eJumpAndExecute = 1, eJumpExecuteAndReturn = 2, eReturn = 3 };

    DlgNodeJump() = default;
    DlgNodeJump(const DlgNodeJump&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    const Flags& GetClassFlags() const override;
    int GetType() const override { return kType; }

    static void RegisterMetaClass(MetaClassDescription* description);
    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override;

    DlgNodeLink mJumpToLink;
    Symbol mJumpToName;
    int mJumpTargetClass = eToName;
    int mJumpBehavior = eJumpAndExecute;
    Handle<Dlg> mhJumpToDlg;
};
META_TYPE_NAME(DlgNodeJump, "class DlgNodeJump");
