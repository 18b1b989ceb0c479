#pragma once

#include "core/String.h"
#include "dlg/data/DlgNode.h"

// Notes for the writers; does nothing when reached (type 14, class flags 0x08).
class DlgNodeNotes : public DlgNode {
public:
    static constexpr int kType = 14;

    DlgNodeNotes() = default;
    DlgNodeNotes(const DlgNodeNotes&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    const Flags& GetClassFlags() const override;
    int GetType() const override { return kType; }
    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override;

    static void RegisterMetaClass(MetaClassDescription* description);

    String mNoteText;
};
META_TYPE_NAME(DlgNodeNotes, "class DlgNodeNotes");
