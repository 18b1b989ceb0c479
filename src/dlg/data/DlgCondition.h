#pragma once

#include "containers/WeakPointerID.h"
#include "dlg/data/DlgObjIDOwner.h"

#include <cstddef>

class DlgConditionInstance;

// A condition of a choice or a wait node (a rule, a time, an input). Abstract: the registry
// creates only the kinds (New of DlgCondition gives null; Construct and CopyConstruct do
// nothing).
//
// Conditions live on the engine heap, like those the registry makes.
class DlgCondition : public WeakPointerID, public DlgObjIDOwner {
public:
    ~DlgCondition() override = default;
    DlgCondition& operator=(const DlgCondition&) = delete;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetThis() override { return this; }

    // A new run-time instance of the kind, holding a weak pointer to this condition; the caller
    // owns it.
    virtual DlgConditionInstance* CreateInstance() = 0;

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;
    static void* operator new(std::size_t, void* memory) noexcept { return memory; }
    static void operator delete(void*, void*) noexcept {}

    static void RegisterMetaClass(MetaClassDescription* description);

protected:
    DlgCondition() = default;
    DlgCondition(const DlgCondition&) = default;
};
META_TYPE_NAME(DlgCondition, "class DlgCondition");
