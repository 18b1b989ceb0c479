#pragma once

#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"

#include <cstdint>

// The key side of a keyed value: lets code that does not know the value type walk the keys,
// their values and the value's flags. The interface's own bodies answer "nothing"; KeyframedValue
// replaces them all.
//
// Its description, "class KeyframedValueInterface", has no member and carries flag kMetaClassNotSerialized (not
// serialised), so the base member "Baseclass_KeyframedValueInterface" of a keyed value stores
// nothing.
class KeyframedValueInterface {
public:
    // How the curve leaves and enters a key (a key's mTangentMode). Any other value behaves as
    // eTangentUnknown.
    enum TangentMode : std::int32_t {
        eTangentUnknown = 0,
        eTangentStepped = 1,
        eTangentKnot = 2,
        eTangentSmooth = 3,
        eTangentFlat = 4,
    };

    KeyframedValueInterface() = default;
    KeyframedValueInterface(const KeyframedValueInterface&) = default;
    KeyframedValueInterface& operator=(const KeyframedValueInterface&) = default;
    virtual ~KeyframedValueInterface() = default;

    virtual void GetName(Symbol& name) { name = Symbol(); }
    virtual std::int32_t GetNumSamples() { return 0; }
    // Index access expects 0 <= index < GetNumSamples(); the caller keeps the bound.
    virtual void* GetSample(std::int32_t /*index*/) { return nullptr; }
    virtual MetaClassDescription* GetSampleType() { return nullptr; }
    virtual void* GetSampleValue(std::int32_t /*index*/) { return nullptr; }
    virtual MetaClassDescription* GetValueType() { return nullptr; }
    virtual bool TestFlags(std::uint32_t /*mask*/) { return false; }
    virtual void SetFlags(std::uint32_t /*mask*/) {}
    virtual void ClearFlags(std::uint32_t /*mask*/) {}
    // Bits 24 to 31 of the flags as a signed 8-bit number: the target kind.
    virtual std::int32_t GetFlagsTopByte() { return 0; }
    virtual MetaClassDescription* GetMetaClassDescription();
    virtual void* GetThis() { return this; }

    static void RegisterMetaClass(MetaClassDescription* description);

    // Marks a key's registered "mTangentMode" member as enumerated (flag kMetaMemberEnumValues) and links the
    // five mode names to it through the caller's static records, listed from eTangentFlat down to
    // eTangentUnknown.
    static void NameTangentModes(MetaMemberDescription* member, MetaEnumValue (&records)[5]);
};
META_TYPE_NAME(KeyframedValueInterface, "class KeyframedValueInterface");
