#pragma once

#include "dlg/data/DlgNodeLink.h"

// The start of a chain: mLink names its first node (the null id for an empty chain).
class DlgChainHead : public DlgObjIDOwner {
public:
    // With newID the head's own id is renewed (0); otherwise it stays the null id.
    explicit DlgChainHead(bool newID = false) {
        if (newID)
            mDlgObjID.GenerateNewID();
    }
    DlgChainHead(const DlgChainHead&) = default;
    DlgChainHead& operator=(const DlgChainHead&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }

    static void RegisterMetaClass(MetaClassDescription* description);

    DlgNodeLink mLink;
};
META_TYPE_NAME(DlgChainHead, "class DlgChainHead");
