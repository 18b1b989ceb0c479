#pragma once

#include "dlg/data/DlgChild.h"

// A child of a dialog folder: the head of one top-level chain (child type 105, label
// "Chain:").
class DlgFolderChild : public DlgChild {
public:
    static constexpr int kType = 105;

    DlgFolderChild() = default;
    DlgFolderChild(const DlgFolderChild&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    int GetType() const override { return kType; }
    const String& GetTypeLabel() const override;

    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(DlgFolderChild, "class DlgFolderChild");
