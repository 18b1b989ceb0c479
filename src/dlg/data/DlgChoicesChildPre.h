#pragma once

#include "dlg/data/DlgChild.h"

// The child of a choices node whose chain runs before whichever choice is taken (child type 101, label
// "Pre Choice:"). A node uses only the first of its set.
class DlgChoicesChildPre : public DlgChild {
public:
    static constexpr int kType = 101;

    DlgChoicesChildPre() = default;
    DlgChoicesChildPre(const DlgChoicesChildPre&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    int GetType() const override { return kType; }
    const String& GetTypeLabel() const override;

    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(DlgChoicesChildPre, "class DlgChoicesChildPre");
