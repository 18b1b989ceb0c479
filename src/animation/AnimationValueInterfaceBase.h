#pragma once

#include "animation/AnimationLoadContext.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

#include <cstddef>
#include <cstdint>

class MetaStream;
class PlaybackController;

// The root of every animated value: keyed values, compressed key tracks, single values and the
// mixers. A value names its target (mName) and says through mFlags what kind of target it drives
// and how it mixes; ComputeValue gives its value at a time.
//
// Its description is "class AnimationValueInterfaceBase" with the members "mName" (Symbol) and
// "mFlags" (int) and no operation; the class is abstract, so its description creates nothing.
//
// Values live on the engine heap however they are made (new, Animation::NewValue, a description's
// New), and mixers in their pools (their own operators), so one deleter serves every animated
// value: delete through the virtual destructor gives the block back where its class took it.
// Main thread only.
class AnimationValueInterfaceBase {
public:
    // Bits of mFlags.
    static constexpr std::uint32_t kValueDisabled = 0x1;        // left out of every blend
    static constexpr std::uint32_t kValuePropertyTarget = 0x20; // drives the agent property mName
    static constexpr std::uint32_t kValueHomogenized = 0x200;   // joint data in homogenised form
    static constexpr std::uint32_t kValueStyleTarget = 0x1000;  // given to the agent's style
    static constexpr std::uint32_t kValueApplyPending = 0x2000; // write the property even if unchanged
    static constexpr std::uint32_t kValueOwnedByMixer = 0x4000; // the mixer entry deletes the value
    static constexpr std::uint32_t kMixerResortPending = 0x8000;
    static constexpr std::uint32_t kValueAdditive = 0x10000; // writes the additive slot, contribution 0
    static constexpr std::uint32_t kValueNotOwned = 0x20000; // the listing animation does not destroy it
    static constexpr std::uint32_t kMixerSkipPaused = 0x40000;
    // Bits 24 to 31: the target kind, a signed 8-bit code.
    static constexpr int kTargetKindShift = 24;

    AnimationValueInterfaceBase() = default;
    AnimationValueInterfaceBase(const AnimationValueInterfaceBase&) = default;
    AnimationValueInterfaceBase& operator=(const AnimationValueInterfaceBase&) = default;
    virtual ~AnimationValueInterfaceBase() = default;

    // Engine-heap blocks; new answers null when the heap gives none.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;
    static void* operator new(std::size_t, void* memory) noexcept { return memory; }
    static void operator delete(void*, void*) noexcept {}

    // Time of the first key; a value without keys starts after it ends.
    virtual float GetStartTime() const { return 10000.0f; }
    virtual float GetEndTime() const { return 0.0f; }
    // The description of the value type T.
    virtual MetaClassDescription* GetValueType() = 0;
    // Fills the ComputedValue<T> record result points to (T being GetValueType's type) with the
    // value at time. The weight is the controller's active weight; values do not use it.
    virtual void ComputeValue(void* result, float time, float weight) = 0;
    virtual bool IsConstant() const { return false; }
    virtual bool IsEmpty() const { return false; }
    // Stores or loads the whole value as its most-derived type: that type's operation eMetaOpSerialize, or the
    // default member walk when it has none, on the context's stream. typeWord is the word the
    // animation file stores with the value's type; the base does not use it. Value kinds with a
    // stored form of their own (compressed tracks) override it.
    virtual MetaOpResult Serialize(AnimationLoadContext& context, std::uint16_t typeWord);
    // The same with a context without data buffer and type word 0.
    MetaOpResult Serialize(MetaStream& stream);

    // Records a contribution of value under controller (mixers). start and end are part of the
    // interface; no value uses them (callers pass -FLT_MAX and FLT_MAX). Other values ignore it.
    virtual void AddValue(PlaybackController* /*controller*/, AnimationValueInterfaceBase* /*value*/, float /*weight*/,
                          float /*start*/, float /*end*/) {}
    // Drops every contribution of controller (mixers); other values ignore it.
    virtual void RemoveValues(PlaybackController* /*controller*/) {}

    // The most-derived type's description and the start of the most-derived object (which is
    // not this sub-object for keyed values).
    virtual MetaClassDescription* GetMetaClassDescription();
    virtual void* GetThis() { return this; }

    bool IsAdditive() const { return (mFlags & kValueAdditive) != 0; }
    // Bits 24 to 31 of mFlags read as a signed 8-bit number.
    std::int32_t GetTargetKind() const { return static_cast<std::int8_t>(mFlags >> kTargetKindShift); }

    // The value classes an animation file may name (keyed, compressed and single values): each
    // marks its description as the description is built, and the loader builds no other type.
    // A mark survives MetaClassDescription::FreeAll (static descriptions keep their addresses,
    // and a rebuilt one marks itself again). Main thread only, like all registration.
    static void MarkStoredKind(const MetaClassDescription* description);
    static bool IsStoredKind(const MetaClassDescription* description);

    static void RegisterMetaClass(MetaClassDescription* description);

    Symbol mName;
    std::uint32_t mFlags = 0;
};
META_TYPE_NAME(AnimationValueInterfaceBase, "class AnimationValueInterfaceBase");
