#include "animation/IdleSlotDefaults.h"

#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

#include <type_traits>

namespace {

// A copy is a byte copy of the record, as its typed entries promise.
static_assert(std::is_trivially_copyable_v<IdleSlotDefaults>);

} // namespace

void IdleSlotDefaults::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<IdleSlotDefaults> b(description);
    b.Member<&IdleSlotDefaults::mTransitionInDefault>("mTransitionInDefault");
    b.Member<&IdleSlotDefaults::mTransitionDefault>("mTransitionDefault");
    b.Member<&IdleSlotDefaults::mTransitionOutDefault>("mTransitionOutDefault");
    b.Member<&IdleSlotDefaults::mBasePriority>("mBasePriority");
    b.Member<&IdleSlotDefaults::mSlotFriendlyName>("mSlotFriendlyName");
    b.Operation<eMetaOpScriptLock>(&Meta::MetaOperation_Succeed);
    b.Operation<eMetaOpScriptUnlock>(&Meta::MetaOperation_Succeed);
}
