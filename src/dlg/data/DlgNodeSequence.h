#pragma once

#include "dlg/data/DlgChild.h"
#include "dlg/data/DlgChildSet.h"
#include "dlg/data/DlgNode.h"
#include "dlg/data/DlgNodeCriteria.h"

// Plays one of its elements each time the dialog reaches it (type 10, class flags 0x62). Its
// elements are the child set "elements".
class DlgNodeSequence : public DlgNode {
public:
    static constexpr int kType = 10;
    enum { eSequential = 1, eShuffle = 2 };
    enum { eLooping = 1, eSingleSequence = 2, eSingleSequenceRepeatFinal = 3 };

    // An element (child type 103, label "Element:"): how many visits it plays on and where it
    // stands in a cycle. Stored values are not checked against the names.
    class Element : public DlgChild {
    public:
        static constexpr int kType = 103;
        enum { eIndefinitely = 1, eOne = 2, eTwo = 3, eThree = 4, eFour = 5, eFive = 6, eSix = 7, eMaxPlusOne = 8 };
        enum { eUnspecified = 1, eFirst = 2, eLast = 3 };

        Element() = default;
        Element(const Element&) = default;

        MetaClassDescription* GetMetaClassDescription() override;
        void* GetThis() override { return this; }
        int GetType() const override { return kType; }
        const String& GetTypeLabel() const override;

        static void RegisterMetaClass(MetaClassDescription* description);

        int mRepeat = eOne;
        int mPlayPosition = eUnspecified;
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

    DlgNodeSequence();
    DlgNodeSequence(const DlgNodeSequence& other);

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }
    const Flags& GetClassFlags() const override;
    int GetType() const override { return kType; }
    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override;
    int GetChildSets(DCArray<Ptr<DlgChildSet>>& out) override;
    Ptr<DlgChildSet> GetChildSet() override { return &mElements; }

    static void RegisterMetaClass(MetaClassDescription* description);

    int mPlaybackMode = eSequential;
    int mLifetimeMode = eSingleSequenceRepeatFinal;
    DlgChildSetElement mElements;
    DlgNodeCriteria mElemUseCriteria;
};
META_TYPE_NAME(DlgNodeSequence, "class DlgNodeSequence");
META_TYPE_NAME(DlgNodeSequence::Element, "class DlgNodeSequence::Element");
META_TYPE_NAME(DlgNodeSequence::DlgChildSetElement, "class DlgNodeSequence::DlgChildSetElement");
