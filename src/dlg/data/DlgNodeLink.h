#pragma once

#include "dlg/data/DlgObjIDOwner.h"

// One link of a chain: the id of the node (or chain head) it names, the null id for none, and
// the chain-context type it requires (1 unspecified, 2 action, 3 data).
class DlgNodeLink : public DlgObjIDOwner {
public:
    DlgNodeLink() = default;
    DlgNodeLink(const DlgObjID& id, int requiredCCType) : DlgObjIDOwner(id), mRequiredCCType(requiredCCType) {}
    DlgNodeLink(const DlgNodeLink&) = default;
    DlgNodeLink& operator=(const DlgNodeLink&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }

    static void RegisterMetaClass(MetaClassDescription* description);

    int mRequiredCCType = 1;
};
META_TYPE_NAME(DlgNodeLink, "class DlgNodeLink");
