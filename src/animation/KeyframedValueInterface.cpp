#include "animation/KeyframedValueInterface.h"

#include "meta/MetaClassBuilder.h"

MetaClassDescription* KeyframedValueInterface::GetMetaClassDescription() {
    return ::GetMetaClassDescription<KeyframedValueInterface>();
}

void KeyframedValueInterface::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<KeyframedValueInterface> b(description);
    b.Flags(kMetaClassNotSerialized);
}

void KeyframedValueInterface::NameTangentModes(MetaMemberDescription* member, MetaEnumValue (&records)[5]) {
    static constexpr const char* kNames[5] = {"eTangentUnknown", "eTangentStepped", "eTangentKnot", "eTangentSmooth",
                                              "eTangentFlat"};
    member->mFlags |= kMetaMemberEnumValues;
    member->mpEnumValues = nullptr;
    // Prepended in value order, so the list runs from the last value to the first.
    for (std::int32_t value = 0; value < 5; ++value) {
        records[value] = MetaEnumValue{kNames[value], 0, value, member->mpEnumValues};
        member->mpEnumValues = &records[value];
    }
}
