#pragma once

#include "animation/AnimationValueInterfaceBase.h"
#include "animation/ComputedValue.h"
#include "core/String.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaName.h"

#include <concepts>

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

    // Text does not mix: the value at the time (weight 1) replaces the base once it contributes
    // at least half; a value that sets no contribution, or one that is not a number, leaves the
    // base. The additive part is not used.
    String GetBlendedValue(const String& base, float time) requires std::same_as<T, String> {
        ComputedValue<String> record;
        ComputeValue(&record, time, 1.0f);
        return record.mContribution >= 0.5f ? record.mValue : base;
    }

    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<AnimatedValueInterface<T>> b(description);
        b.template BaseClass<AnimationValueInterfaceBase>();
    }
};

template <class T> struct MetaTypeName<AnimatedValueInterface<T>> {
    static constexpr auto kName = MetaTemplateName("class AnimatedValueInterface", MetaTypeName<T>::kName);
};
