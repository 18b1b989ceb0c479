#include "animation/ComputedValueDerived.h"

void ComputedValueDerived<HandleBase>::ApplyTo(void* target, float /*weight*/) {
    if (target == nullptr)
        return;
    // A copy first: the target may be the value itself, and the old record must not go before
    // the new one is referenced.
    const HandleBase copy(mValue);
    static_cast<HandleBase*>(target)->SetObjectInfo(copy.GetObjectInfo());
}

void* ComputedValueDerived<HandleBase>::CreateForHandle(MetaClassDescription* /*handleDescription*/) {
    return static_cast<ComputedValueBase*>(Create());
}
