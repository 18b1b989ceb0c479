#include "motion/Procedural_Eyes_Value.h"

#include "motion/Procedural_LookAt_Value.h"

MetaClassDescription* Procedural_Eyes_Value::GetMetaClassDescription() {
    return ::GetMetaClassDescription<Procedural_LookAt_Value>();
}
