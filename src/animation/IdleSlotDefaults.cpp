#include "animation/IdleSlotDefaults.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"

#include <type_traits>

namespace {

// A copy is a byte copy of the record, as its typed entries promise.
static_assert(std::is_trivially_copyable_v<IdleSlotDefaults>);

MetaOpResult Succeeds(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

} // namespace

void IdleSlotDefaults::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<IdleSlotDefaults> b(description);
    b.Member<&IdleSlotDefaults::mTransitionInDefault>("mTransitionInDefault");
    b.Member<&IdleSlotDefaults::mTransitionDefault>("mTransitionDefault");
    b.Member<&IdleSlotDefaults::mTransitionOutDefault>("mTransitionOutDefault");
    b.Member<&IdleSlotDefaults::mBasePriority>("mBasePriority");
    b.Member<&IdleSlotDefaults::mSlotFriendlyName>("mSlotFriendlyName");
    b.Operation<eMetaOpScriptLock>(&Succeeds);
    b.Operation<eMetaOpScriptUnlock>(&Succeeds);
}
