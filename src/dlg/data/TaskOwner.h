#pragma once

#include "meta/Long32.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

// The task a dialog object belongs to.
class TaskOwner {
public:
    TaskOwner() = default;
    TaskOwner(const TaskOwner&) = default;
    TaskOwner& operator=(const TaskOwner&) = default;
    virtual ~TaskOwner() = default;

    // No dialog class answers true.
    virtual bool IsTaskQuery() const { return false; }
    virtual MetaClassDescription* GetMetaClassDescription();
    virtual void* GetThis() { return this; }

    static void RegisterMetaClass(MetaClassDescription* description);

    ulong32 mTaskID = 0;
};
META_TYPE_NAME(TaskOwner, "class TaskOwner");
