#pragma once

#include "dlg/data/DlgChild.h"
#include "dlg/data/DlgChildSet.h"
#include "dlg/data/DlgNode.h"
#include "dlg/data/DlgNodeCriteria.h"

// Starts the chains of all its elements at once (type 16, class flags 0x62). Its elements are
// the child set "pelements".
class DlgNodeParallel : public DlgNode {
public:
    static constexpr int kType = 16;

    // An element (child type 107, label "Element:").
    class PElement : public DlgChild {
    public:
        static constexpr int kType = 107;

        PElement() = default;
        PElement(const PElement&) = default;

        MetaClassDescription* GetMetaClassDescription() override;
        void* GetThis() override { return this; }
        int GetType() const override { return kType; }
        const String& GetTypeLabel() const override;

        static void RegisterMetaClass(MetaClassDescription* description);
    };

    class DlgChildSetElement : public DlgChildSet {
    public:
        DlgChildSetElement() = default;
        DlgChildSetElement(const DlgChildSetElement&) = default;
        DlgChildSetElement& operator=(const DlgChildSetElement&) = default;

        MetaClassDescription* GetChildClassDescription() override;
        MetaClassDescription* GetMetaClassDescription() override;
        void* GetThis() override { return this; }

        static void RegisterMetaClass(MetaClassDescription* description);
    };

    DlgNodeParallel();
    DlgNodeParallel(const DlgNodeParallel& other);

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    const Flags& GetClassFlags() const override;
    int GetType() const override { return kType; }
    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override;
    int GetChildSets(DCArray<Ptr<DlgChildSet>>& out) override;
    Ptr<DlgChildSet> GetChildSet() override { return &mPElements; }

    static void RegisterMetaClass(MetaClassDescription* description);

    DlgChildSetElement mPElements;
    DlgNodeCriteria mElemUseCriteria;
};
META_TYPE_NAME(DlgNodeParallel, "class DlgNodeParallel");
META_TYPE_NAME(DlgNodeParallel::PElement, "class DlgNodeParallel::PElement");
META_TYPE_NAME(DlgNodeParallel::DlgChildSetElement, "class DlgNodeParallel::DlgChildSetElement");
