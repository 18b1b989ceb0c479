#include "render/Z4EffectBinaryDataHlsl_D3D.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* Z4EffectBinaryDataHlsl_D3D::GetMetaClassDescription() {
    return ::GetMetaClassDescription<Z4EffectBinaryDataHlsl_D3D>();
}

void Z4EffectBinaryDataHlsl_D3D::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Z4EffectBinaryDataHlsl_D3D>(description).BaseClass<Z4EffectBinaryDataCg>();
}
