#include "render/Z4EffectBinaryDataCg.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* Z4EffectBinaryDataCg::GetMetaClassDescription() {
    return ::GetMetaClassDescription<Z4EffectBinaryDataCg>();
}

void Z4EffectBinaryDataCg::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Z4EffectBinaryDataCg> b(description);
    b.TypedEntries(GetAbstractEntries<Z4EffectBinaryDataCg>());
    b.BaseClass<Z4EffectBinaryData>();
    b.Member<&Z4EffectBinaryDataCg::mTechniques>("mTechniques");
}

void Z4EffectBinaryDataCg::Technique::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Technique> b(description);
    b.Member<&Technique::mTechnique>("mTechnique");
    b.Member<&Technique::mPasses>("mPasses");
}

void Z4EffectBinaryDataCg::Pass::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Pass> b(description);
    b.Member<&Pass::mVertexProgram>("mVertexProgram");
    b.Member<&Pass::mFragmentProgram>("mFragmentProgram");
    b.Member<&Pass::mVertexDecl>("mVertexDecl");
    b.Member<&Pass::mVertexParameters>("mVertexParameters");
    b.Member<&Pass::mFragmentParameters>("mFragmentParameters");
    b.Member<&Pass::mVertexConstants>("mVertexConstants");
    b.Member<&Pass::mFragmentConstants>("mFragmentConstants");
    b.Member<&Pass::mStateBlock>("mStateBlock");
    b.Member<&Pass::mStateMask>("mStateMask");
}

void Z4EffectBinaryDataCg::ParameterLocation::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ParameterLocation> b(description);
    b.Member<&ParameterLocation::mParameter>("mParameter");
    b.Member<&ParameterLocation::mLocation>("mLocation");
}

void Z4EffectBinaryDataCg::ConstAssignment::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ConstAssignment> b(description);
    b.Member<&ConstAssignment::mLocation>("mLocation");
    b.Member<&ConstAssignment::mValue>("mValue");
}
