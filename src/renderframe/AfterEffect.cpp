#include "renderframe/AfterEffect.h"

#include "meta/MetaClassBuilder.h"

void AfterEffect::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<AfterEffect> builder(description);
    builder.Member<&AfterEffect::mSelectable>("mSelectable");
}
