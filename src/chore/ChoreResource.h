#pragma once

#include "animation/Animation.h"
#include "animation/KeyframedValue.h"
#include "containers/DCArray.h"
#include "containers/WeakPointerID.h"
#include "containers/WeakPtr.h"
#include "core/String.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "propertyset/PropertySet.h"
#include "resources/HandleBase.h"

#include <cstdint>

// One resource a chore plays (an animation, a sound, a language line, another chore...) on the
// agents that list it: its handle (the stored name finds the type by its extension), the time
// blocks in which it plays, the values it animates by itself and its switches.
//
// Stored by its default walk, members in the order registered: mResName, mResLength,
// mPriority, mFlags, mhObject, mControlAnimation, mBlocks, mbEnabled, mResourceProperties.
// mControlAnimation keeps only its members and value count when written (the animation's own
// writer), so values that came from a file are not written back.
//
// Elements of a chore's resource array are shared by reference (Ptr<ChoreResource>): the last
// reference deletes the element. Made with new. What the resource plays may outlive it, and
// holds it weakly (ChoreResourceProps).
class ChoreResource : public WeakPointerID {
public:
    // Bits of mFlags.
    static constexpr std::uint32_t kNoMoverValues = 0x1;    // values that drive the mover are left out
    static constexpr std::uint32_t kNoLipSync = 0x2;        // a line plays without its lip sync
    static constexpr std::uint32_t kBeginsSequence = 0x100; // a line opens a subtitle sequence
    static constexpr std::uint32_t kEndsSequence = 0x200;   // a line closes a subtitle sequence
    static constexpr std::uint32_t kNoLipSyncOlder = 0x400; // the same, read by older line records

    // A span of the chore's time (seconds) in which the resource plays, from its own time 0.
    struct Block {
        float mStartTime = 0.0f;
        float mEndTime = 0.0f;
        bool mbLoopingBlock = false;
        float mScale = 1.0f;

        bool operator==(const Block&) const = default;
        static void RegisterMetaClass(MetaClassDescription* description);
    };

    ChoreResource() = default;
    // Copies every field; the property set copy is empty (the set's own copy rule).
    ChoreResource(const ChoreResource& other);
    ChoreResource& operator=(const ChoreResource&) = delete;
    ~ChoreResource() = default;

    // The first value of mControlAnimation named name (any type, any kind), or null.
    AnimationValueInterfaceBase* FindValue(const Symbol& name) const;
    // That value when it is exactly a KeyframedValue<T> (its most-derived description), else
    // null. Dialog crossfades read the keyed bool "Chore Crossfade" of a chore this way.
    template <class T> KeyframedValue<T>* FindKeyframedValue(const Symbol& name) const {
        AnimationValueInterfaceBase* value = FindValue(name);
        if (value == nullptr || value->GetMetaClassDescription() != ::GetMetaClassDescription<KeyframedValue<T>>())
            return nullptr;
        return static_cast<KeyframedValue<T>*>(static_cast<AnimatedValueInterface<T>*>(value));
    }
    // The end of the last block, or of the latest value of mControlAnimation; 0 when it has
    // neither.
    float GetLatestEnd() const;
    // The first block time (seconds of the chore) lies within, ends included; null when none.
    const Block* FindBlockAt(float time) const;

    static void RegisterMetaClass(MetaClassDescription* description);

    String mResName;
    float mResLength = 0.0f;
    std::int32_t mPriority = 0;
    Flags mFlags;
    HandleBase mhObject;
    Animation mControlAnimation;
    DCArray<Block> mBlocks;
    bool mbEnabled = true;
    PropertySet mResourceProperties;
    std::int32_t mRefCount = 0; // Ptr references
};
META_TYPE_NAME(ChoreResource, "class ChoreResource");
META_TYPE_NAME(ChoreResource::Block, "struct ChoreResource::Block");

// The property set of a chore resource as what the resource plays holds it: the resource is not
// kept, so the reference reads null once the resource is gone (its set and every key callback
// on it went with it) and nothing is removed from a freed set. Main thread only.
class ChoreResourceProps {
public:
    void Set(ChoreResource* resource) { mpResource = resource; }
    void Reset() { mpResource.Reset(); }
    PropertySet* Get() const {
        ChoreResource* resource = mpResource.Get();
        return resource != nullptr ? &resource->mResourceProperties : nullptr;
    }

private:
    WeakPtr<ChoreResource> mpResource;
};

// The count hook of Ptr<ChoreResource>: deletes the element when its last reference goes.
void PtrModifyRefCount(ChoreResource* resource, int delta);
