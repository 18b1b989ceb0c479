#include "render/Z4EffectBinaryData.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* Z4EffectBinaryData::GetMetaClassDescription() {
    return ::GetMetaClassDescription<Z4EffectBinaryData>();
}

void Z4EffectBinaryData::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Z4EffectBinaryData> b(description);
    b.TypedEntries(GetAbstractEntries<Z4EffectBinaryData>());
    b.Member<&Z4EffectBinaryData::mPlatform>("mPlatform");
}
