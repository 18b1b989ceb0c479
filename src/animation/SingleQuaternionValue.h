#pragma once

#include "animation/AnimationValueInterfaceBase.h"
#include "core/math/Quaternion.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

#include <cstdint>

// A constant Quaternion animated value. Its stored form (operation eMetaOpSerialize) is the 32-bit rotation code
// (Quaternion::Compress32 / Decompress32), so a written value reads back as the nearest rotation
// the code can hold.
// It derives from the base directly; ComputeValue gives the value at every time (into the
// additive slot with contribution 0 when additive, else with contribution 1).
class SingleQuaternionValue : public AnimationValueInterfaceBase {
public:
    MetaClassDescription* GetValueType() override;
    // result is a ComputedValue<Quaternion>.
    void ComputeValue(void* result, float time, float weight) override;
    bool IsConstant() const override { return true; }
    MetaClassDescription* GetMetaClassDescription() override;

    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    static void RegisterMetaClass(MetaClassDescription* description);

    Quaternion mValue;
};
META_TYPE_NAME(SingleQuaternionValue, "class SingleQuaternionValue");
