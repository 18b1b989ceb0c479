#pragma once

#include "meta/MetaClassDescription.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaName.h"

#include <cstdint>

// A compiled effect for one platform: the base of the per-platform effect records. Only the
// platform kinds are created; the registry gives no object for this type (its New answers null,
// Construct and CopyConstruct do nothing). Stored as its one member "mPlatform".
class Z4EffectBinaryData {
public:
    virtual ~Z4EffectBinaryData() = default;
    virtual MetaClassDescription* GetMetaClassDescription();
    virtual void* GetThis() { return this; }

    static void RegisterMetaClass(MetaClassDescription* description);

    // Typed entries of an effect record of no platform (T is this class or a kind without
    // platform of its own): New gives null, Construct and CopyConstruct do nothing, Delete and
    // Destroy go through the virtual destructor.
    template <class T> static const MetaTypedEntries* GetAbstractEntries() {
        static constexpr MetaTypedEntries kEntries = {
            &NoObject, &MetaClassDescription_Typed<T>::Delete,  &NoOpObject,
            &NoOpCopy, &MetaClassDescription_Typed<T>::Destroy, &MetaClassDescription_Typed<T>::CastToConcreteObject,
        };
        return &kEntries;
    }

    std::uint32_t mReserved[2] = {}; // carried by copies; nothing here reads them
    std::int32_t mPlatform;

protected:
    explicit Z4EffectBinaryData(std::int32_t platform) : mPlatform(platform) {}
    Z4EffectBinaryData(const Z4EffectBinaryData&) = default;
    Z4EffectBinaryData& operator=(const Z4EffectBinaryData&) = default;

private:
    static void* NoObject() { return nullptr; }
    static void NoOpObject(void*) {}
    static void NoOpCopy(void*, const void*) {}
};
META_TYPE_NAME(Z4EffectBinaryData, "class Z4EffectBinaryData");
