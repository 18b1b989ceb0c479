#pragma once

#include "dlg/data/DlgChildSet.h"

// The three child sets of a choices node. Each adds nothing to DlgChildSet but the child kind
// it holds.
//
// Descriptions "class DlgChildSetChoice", "class DlgChildSetChoicesChildPre" and
// "class DlgChildSetChoicesChildPost": "Baseclass_DlgChildSet" (0x10).
class DlgChildSetChoice : public DlgChildSet {
public:
    DlgChildSetChoice() = default;
    DlgChildSetChoice(const DlgChildSetChoice&) = default;
    DlgChildSetChoice& operator=(const DlgChildSetChoice&) = default;

    MetaClassDescription* GetChildClassDescription() override; // DlgChoice
    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }

    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(DlgChildSetChoice, "class DlgChildSetChoice");

class DlgChildSetChoicesChildPre : public DlgChildSet {
public:
    DlgChildSetChoicesChildPre() = default;
    DlgChildSetChoicesChildPre(const DlgChildSetChoicesChildPre&) = default;
    DlgChildSetChoicesChildPre& operator=(const DlgChildSetChoicesChildPre&) = default;

    MetaClassDescription* GetChildClassDescription() override; // DlgChoicesChildPre
    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }

    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(DlgChildSetChoicesChildPre, "class DlgChildSetChoicesChildPre");

class DlgChildSetChoicesChildPost : public DlgChildSet {
public:
    DlgChildSetChoicesChildPost() = default;
    DlgChildSetChoicesChildPost(const DlgChildSetChoicesChildPost&) = default;
    DlgChildSetChoicesChildPost& operator=(const DlgChildSetChoicesChildPost&) = default;

    MetaClassDescription* GetChildClassDescription() override; // DlgChoicesChildPost
    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }

    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(DlgChildSetChoicesChildPost, "class DlgChildSetChoicesChildPost");
