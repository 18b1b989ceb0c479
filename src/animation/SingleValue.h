#pragma once

#include "animation/AnimationValueInterfaceBase.h"
#include "animation/ComputedValue.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaName.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

// A constant animated value of type T: the same value at every time. It derives from the base
// directly. ComputeValue copies the value (T's copy: a handle adds a reference, a sample block
// is shared) into mValue with contribution 1, or, when additive, into mAdditiveValue with
// contribution 0; a Transform record gets both contributions.
//
// Stored form (operation eMetaOpSerialize): the value alone, through T's operation eMetaOpSerialize or T's default
// member walk; the base part is not stored. Its description lists "Baseclass_AnimationValueInterfaceBase" only. A new
// value holds T's default (zero for the number types, opaque black, the identity rotation, an empty text or handle).
//
// Value types of higher libraries register their own instance (chore, media, mesh).
template <class T> class SingleValue : public AnimationValueInterfaceBase {
public:
    MetaClassDescription* GetValueType() override { return ::GetMetaClassDescription<T>(); }
    // result is a ComputedValue<T>.
    void ComputeValue(void* result, float /*time*/, float /*weight*/) override {
        auto& record = *static_cast<ComputedValue<T>*>(result);
        if (IsAdditive()) {
            record.mAdditiveValue = mValue;
            SetComputedContribution(record, 0.0f);
        } else {
            record.mValue = mValue;
            SetComputedContribution(record, 1.0f);
        }
    }
    bool IsConstant() const override { return true; }
    MetaClassDescription* GetMetaClassDescription() override { return ::GetMetaClassDescription<SingleValue<T>>(); }

    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* /*description*/,
                                                MetaMemberDescription* /*member*/, void* userData) {
        auto* single = static_cast<SingleValue*>(object);
        auto* stream = static_cast<MetaStream*>(userData);
        if (single == nullptr || stream == nullptr)
            return eMetaOp_Fail;
        return Meta::PerformSerialize(&single->mValue, ::GetMetaClassDescription<T>(), nullptr, *stream);
    }

    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<SingleValue> b(description);
        b.template BaseClass<AnimationValueInterfaceBase>();
        AnimationValueInterfaceBase::MarkStoredKind(description);
        b.template Operation<eMetaOpSerialize>(&SingleValue::MetaOperation_Serialize);
    }

    T mValue{};
};

template <class T> struct MetaTypeName<SingleValue<T>> {
    static constexpr auto kName = MetaTemplateName("class SingleValue", MetaTypeName<T>::kName);
};

// A constant value that carries its own contribution weight. Instantiated for float only.
// ComputeValue, not additive: mValue = the value with the contribution as given; additive:
// mAdditiveValue = value x contribution (the value itself from a contribution of 0.99999 up),
// with contribution 0. It has no stored form of its own: the default walk stores the base's
// name and flags.
template <class T> class SingleContributionValue : public AnimationValueInterfaceBase {
public:
    MetaClassDescription* GetValueType() override { return ::GetMetaClassDescription<T>(); }
    // result is a ComputedValue<T>.
    void ComputeValue(void* result, float /*time*/, float /*weight*/) override {
        auto& record = *static_cast<ComputedValue<T>*>(result);
        if (IsAdditive()) {
            record.mAdditiveValue = mContribution < 0.99999f ? mValue * mContribution : mValue;
            record.mContribution = 0.0f;
        } else {
            record.mValue = mValue;
            record.mContribution = mContribution;
        }
    }
    bool IsConstant() const override { return true; }
    MetaClassDescription* GetMetaClassDescription() override {
        return ::GetMetaClassDescription<SingleContributionValue<T>>();
    }

    static void RegisterMetaClass(MetaClassDescription* description) {
        MetaClassBuilder<SingleContributionValue> b(description);
        b.template BaseClass<AnimationValueInterfaceBase>();
        AnimationValueInterfaceBase::MarkStoredKind(description);
    }

    T mValue{};
    float mContribution = 0.0f;
};

template <class T> struct MetaTypeName<SingleContributionValue<T>> {
    static constexpr auto kName = MetaTemplateName("class SingleContributionValue", MetaTypeName<T>::kName);
};
