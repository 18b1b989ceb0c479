#include "animation/ScriptEnum.h"

#include "animation/AnimationMixer.h"
#include "animation/ComputedValueDerived.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaClassBuilder.h"

void ScriptEnum::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<ScriptEnum> b(description);
    b.Member<&ScriptEnum::mCurValue>("mCurValue");
}

void ScriptEnum::RegisterEnumOperations(MetaClassDescription* enumeration) {
    MetaClassDescription* shared = ::GetMetaClassDescription<ScriptEnum>();
    shared->mFlags |= kMetaClassScriptText;
    MetaInstallOperation<ScriptEnum, eMetaOpEquivalence>(&MetaOperation_Equivalence);
    MetaInstallOperation<ScriptEnum, eMetaOpToString>(&MetaOperation_ToString);
    MetaInstallOperation<ScriptEnum, eMetaOpFromString>(&MetaOperation_FromString);
    RegisterMixerCreator<ScriptEnum>();
    RegisterComputedValueCreator<ScriptEnum>();
    if (enumeration == nullptr || enumeration == shared)
        return;
    enumeration->InstallRunTimeOperation(eMetaOpEquivalence, &MetaOperation_Equivalence);
    enumeration->InstallRunTimeOperation(eMetaOpToString, &MetaOperation_ToString);
    enumeration->InstallRunTimeOperation(eMetaOpFromString, &MetaOperation_FromString);
    enumeration->InstallRunTimeOperation(eMetaOpCreateAnimMixer, &AnimationMixer<ScriptEnum>::CreateMixer);
    enumeration->InstallRunTimeOperation(eMetaOpCreateComputedValue,
                                         &ComputedValueDerived<ScriptEnum>::CreateComputedValue);
}

MetaOpResult ScriptEnum::MetaOperation_Equivalence(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                   void* userData) {
    auto* equivalence = static_cast<Meta::Equivalence*>(userData);
    if (object == nullptr || equivalence == nullptr || equivalence->mpOther == nullptr)
        return eMetaOp_Fail;
    equivalence->mbEqual = static_cast<const ScriptEnum*>(object)->mCurValue ==
                           static_cast<const ScriptEnum*>(equivalence->mpOther)->mCurValue;
    return eMetaOp_Succeed;
}

MetaOpResult ScriptEnum::MetaOperation_ToString(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    *static_cast<String*>(userData) = static_cast<const ScriptEnum*>(object)->mCurValue;
    return eMetaOp_Succeed;
}

MetaOpResult ScriptEnum::MetaOperation_FromString(void* object, MetaClassDescription*, MetaMemberDescription*,
                                                  void* userData) {
    if (object == nullptr || userData == nullptr)
        return eMetaOp_Fail;
    static_cast<ScriptEnum*>(object)->mCurValue = *static_cast<const String*>(userData);
    return eMetaOp_Succeed;
}
