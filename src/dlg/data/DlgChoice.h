#pragma once

#include "dlg/data/DlgChild.h"
#include "dlg/data/DlgConditionSet.h"

// One choice of a choices node (child type 100, label "Choice:"): the conditions that must all
// hold for the player to take it, and the chain it heads.
//
// The stored form is thus the child part before the conditions, although the condition set comes
// first in memory.
class DlgChoice : public DlgConditionSet, public DlgChild {
public:
    static constexpr int kType = 100;

    DlgChoice() = default;
    DlgChoice(const DlgChoice&) = default;

    // Both bases answer for the whole choice.
    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    int GetType() const override { return kType; }
    const String& GetTypeLabel() const override;

    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(DlgChoice, "class DlgChoice");
