#include "motion/Procedural_LookAt_Value.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* Procedural_LookAt_Value::GetMetaClassDescription() {
    return ::GetMetaClassDescription<Procedural_LookAt_Value>();
}

void Procedural_LookAt_Value::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Procedural_LookAt_Value> b(description);
    b.BaseClass<AnimatedValueInterface<Transform>>();
    b.Operation<eMetaOpSerialize>(&MetaOperation_Serialize);
}

MetaOpResult Procedural_LookAt_Value::MetaOperation_Serialize(void*, MetaClassDescription*, MetaMemberDescription*,
                                                              void*) {
    return eMetaOp_Succeed;
}
