#pragma once

#include "dlg/data/DlgChild.h"

// The child of a choices node whose chain runs after whichever choice is taken (child type 102, label
// "Post Choice:"). A node uses only the first of its set.
class DlgChoicesChildPost : public DlgChild {
public:
    static constexpr int kType = 102;

    DlgChoicesChildPost() = default;
    DlgChoicesChildPost(const DlgChoicesChildPost&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    int GetType() const override { return kType; }
    const String& GetTypeLabel() const override;

    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(DlgChoicesChildPost, "class DlgChoicesChildPost");
