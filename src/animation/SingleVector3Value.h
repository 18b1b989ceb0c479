#pragma once

#include "animation/AnimationValueInterfaceBase.h"
#include "core/math/Vector3.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

#include <cstdint>

// A constant Vector3 animated value. Its stored form (operation eMetaOpSerialize) is one u32 word: 0xFFFFFFFF
// followed by the Vector3 in its own stored form, or a packed vector (UnpackWord). Writing always
// uses the first form, so a written value reads back exactly.
// It derives from the base directly; ComputeValue gives the value at every time (into the
// additive slot with contribution 0 when additive, else with contribution 1).
class SingleVector3Value : public AnimationValueInterfaceBase {
public:
    MetaClassDescription* GetValueType() override;
    // result is a ComputedValue<Vector3>.
    void ComputeValue(void* result, float time, float weight) override;
    bool IsConstant() const override { return true; }
    MetaClassDescription* GetMetaClassDescription() override;

    // The packed form: range r = 1.0, 1.5 or 2.0 by bits 30-31, and x, y, z from bits 0-9, 10-19
    // and 20-29, each code q giving -r + 2r q / 1023 clamped to [-r, r]. False for range index 3,
    // which names no range.
    static bool UnpackWord(std::uint32_t word, Vector3& value);
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    static void RegisterMetaClass(MetaClassDescription* description);

    Vector3 mValue;
};
META_TYPE_NAME(SingleVector3Value, "class SingleVector3Value");
