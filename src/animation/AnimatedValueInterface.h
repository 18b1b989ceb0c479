#pragma once

#include "animation/AnimationValueInterfaceBase.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaName.h"

// The typed layer of an animated value of type T. It adds no data; a value that does not
// override ComputeValue leaves the caller's record as prepared.
//
// Its description, "class AnimatedValueInterface<T>", has exactly one member,
// "Baseclass_AnimationValueInterfaceBase", and no operation. New and Construct give an empty
// name and flags 0; CopyConstruct copies both.
template <class T> class AnimatedValueInterface : public AnimationValueInterfaceBase {
public:
    MetaClassDescription* GetValueType() override { return ::GetMetaClassDescription<T>(); }
    void ComputeValue(void* /*result*/, float /*time*/, float /*weight*/) override {}
    MetaClassDescription* GetMetaClassDescription() override {
        return ::GetMetaClassDescription<AnimatedValueInterface<T>>();
    }

    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<AnimatedValueInterface<T>> b(description);
        b.template BaseClass<AnimationValueInterfaceBase>();
    }
};

template <class T> struct MetaTypeName<AnimatedValueInterface<T>> {
    static constexpr auto kName = MetaTemplateName("class AnimatedValueInterface", MetaTypeName<T>::kName);
};
