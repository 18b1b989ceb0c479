#pragma once

#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "dlg/data/DlgCondition.h"

// Conditions that must all hold. The set owns them: clearing or destroying it deletes each,
// and a copy holds copies (made through their own types), never the same ones.
//
// Stored form: the count (u32), then per condition the Symbol of its type name and the condition
// through its own type.
class DlgConditionSet {
public:
    DlgConditionSet() = default;
    DlgConditionSet(const DlgConditionSet& other);
    DlgConditionSet& operator=(const DlgConditionSet& other);
    virtual ~DlgConditionSet();

    // A class that derives from the set (a wait node) answers for its whole object.
    virtual MetaClassDescription* GetMetaClassDescription();
    virtual void* GetThis() { return this; }

    // Takes ownership of condition (appended last).
    void AddCondition(DlgCondition* condition);
    // Deletes every condition.
    void Clear();
    int GetNumberOfConditions() const { return mConditions.GetSize(); }
    DlgCondition* GetCondition(int index) const {
        return index >= 0 && index < mConditions.GetSize() ? mConditions[index].Get() : nullptr;
    }

    static void RegisterMetaClass(MetaClassDescription* description);
    // 20: see above. Reading clears the set first; a type hash that names no registered
    // condition kind fails the stream with a console line.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // 31: the default visit walk on each condition under its own type; 0 when any gave 0.
    static MetaOpResult MetaOperation_Visit(void* object, MetaClassDescription* description,
                                            MetaMemberDescription* member, void* userData);

    DCArray<Ptr<DlgCondition>> mConditions;
};
META_TYPE_NAME(DlgConditionSet, "class DlgConditionSet");
