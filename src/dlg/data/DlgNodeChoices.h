#pragma once

#include "dlg/data/DlgChildSetChoice.h"
#include "dlg/data/DlgChoicesChildPost.h"
#include "dlg/data/DlgChoicesChildPre.h"
#include "dlg/data/DlgNode.h"

// Offers the player its choices (type 1, class flags 0x61). Its child sets are "choices",
// "pre-choices" and "post-choices"; of the last two only the first child is used, its chain
// running before or after whichever choice is taken.
class DlgNodeChoices : public DlgNode {
public:
    static constexpr int kType = 1;

    DlgNodeChoices();
    DlgNodeChoices(const DlgNodeChoices& other);

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    const Flags& GetClassFlags() const override;
    int GetType() const override { return kType; }
    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override;
    // Appends pre-choices, choices, post-choices in this order.
    int GetChildSets(DCArray<Ptr<DlgChildSet>>& out) override;
    Ptr<DlgChildSet> GetChildSet() override { return &mChoices; }

    Ptr<DlgChildSet> GetChoices() { return &mChoices; }
    // The first child of its set, or null when the set is empty.
    Ptr<DlgChoicesChildPre> GetPreChoice() const;
    Ptr<DlgChoicesChildPost> GetPostChoice() const;

    static void RegisterMetaClass(MetaClassDescription* description);

    DlgChildSetChoice mChoices;
    DlgChildSetChoicesChildPre mPreChoice;
    DlgChildSetChoicesChildPost mPostChoice;
};
META_TYPE_NAME(DlgNodeChoices, "class DlgNodeChoices");
