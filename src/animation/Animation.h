#pragma once

#include "animation/AnimationValueInterfaceBase.h"
#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "containers/Vector.h"
#include "core/Symbol.h"
#include "core/memory/EngineHeap.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

class HandleObjectInfo;
class PlaybackController;
class Animation;

// What eMetaOpPlay of an animation is given by the chore agent instance that plays it: the
// controller, the time blocks and flags of the chore resource, and the instance's two entry
// points.
struct AnimationPlayRequest {
    // A resource flag: values that drive the mover are not handed over.
    static constexpr std::uint32_t kSkipMoverValues = 0x1;

    struct TimeBlock {
        float mStartTime = 0.0f;
        float mEndTime = 0.0f;
    };
    // Appends the animation and its variants (the agent's animation manager does this).
    using Collector = void (*)(void* agent, Animation* animation, Vector<Animation*>& animations);
    // Hands one value over under the controller for the time range.
    using ValueTaker = void (*)(void* instance, AnimationValueInterfaceBase* value, PlaybackController* controller,
                                float start, float end);

    PlaybackController* mpController = nullptr;
    const TimeBlock* mpBlocks = nullptr;
    std::int32_t mBlockCount = 0;
    std::uint32_t mResourceFlags = 0;
    void* mpAgent = nullptr;
    // Null: only the animation itself plays.
    Collector mpCollectAnimations = nullptr;
    void* mpInstance = nullptr;
    ValueTaker mpAddAnimatedValue = nullptr;
};

// An animation: a named list of animated values and a length in seconds. It is the resource of
// "anm" files and the base of the procedural animations (look-at, eyes) and of the animation
// that inverse-kinematics objects carry.
//
// Ownership: the animation owns every listed value that does not carry kValueNotOwned. Values a
// version-4 file gave lie in one block, the value arena, and are only destroyed there; any other
// owned value is deleted through its deleting destructor, which gives its block back where its
// class took it (the engine heap for every value a file stores). The arena and the data buffer
// (the key data of loaded tracks) go only with ClearValues.
//
// Main thread only.
class Animation {
public:
    // The version a written file carries.
    static constexpr std::int32_t kCurrentVersion = 4;
    // The target kind (AnimationValueInterfaceBase::GetTargetKind) of values that drive the mover.
    static constexpr std::int32_t kMoverTargetKind = 4;
    // Each value in the arena starts on this boundary, whatever the size of the one before.
    static constexpr std::uint32_t kArenaAlignment = alignof(std::max_align_t);

    struct WithoutValues {};
    static constexpr WithoutValues kWithoutValues{};
    struct TakeOver {};
    static constexpr TakeOver kTakeOver{};

    // Copies one owned value for a copy of its animation; null leaves the value out.
    using ValueCopier = AnimationValueInterfaceBase* (*)(AnimationValueInterfaceBase& value);

    Animation() = default;
    // Copies the fields and gives the copy its own copy of every owned value (CopyValue); values
    // that are not owned are listed by both. No two animations own one value. The description's
    // CopyConstruct is this copy too: a copy that emptied its source would lose what callers
    // copying a property or a record still hold.
    Animation(const Animation& other);
    // Copies the fields only; the values are left to an owner that knows their types.
    Animation(const Animation& other, WithoutValues);
    // A default animation that then takes other's contents (TakeContents).
    Animation(Animation& other, TakeOver);
    Animation& operator=(const Animation&) = delete;
    virtual ~Animation();

    virtual MetaClassDescription* GetMetaClassDescription();
    virtual void* GetThis() { return this; }

    // Lists value at the end (owned unless it carries kValueNotOwned); false, with the value
    // untouched and not listed, when the heap gives no room.
    bool AddValue(AnimationValueInterfaceBase* value);
    // The index of value in mValues, or -1.
    int FindValueIndex(const AnimationValueInterfaceBase* value) const;
    // The first value named name (both hash halves), of GetValueType valueType unless that is
    // null, and of target kind kind unless kind is 0; null when none.
    AnimationValueInterfaceBase* FindValue(Symbol name, MetaClassDescription* valueType, std::int32_t kind) const;
    // Destroys every owned value (in place in the arena, deleted elsewhere) and empties the list;
    // frees the arena and the data buffer; the length becomes 0. Name, version, flags and cache
    // record stay.
    void ClearValues();
    // Unlists value (later entries move down), clears the caller's pointer and destroys the value
    // as ClearValues would. False, changing nothing, when the animation does not list it.
    bool RemoveValue(Ptr<AnimationValueInterfaceBase>& value);
    // Clears this, then takes other's name, length, values, arena and data buffer; other is left
    // without values, arena or buffer. Version, flags, additive mask and cache record of this stay.
    void TakeContents(Animation& other);

    // Whether some value is additive; whether every value is constant, or empty (true for no values).
    bool HasAdditiveValues() const;
    bool AreAllValuesConstant() const;
    bool AreAllValuesEmpty() const;

    HandleObjectInfo* GetCacheRecord() const { return mpCacheRecord; }
    bool HasValueArena() const { return mpValueArena != nullptr; }
    std::uint32_t GetValueArenaSize() const { return mValueArenaSize; }
    bool HasDataBuffer() const { return mpDataBuffer != nullptr; }
    std::uint32_t GetDataBufferSize() const { return mDataBufferSize; }
    // Whether value lies inside the value arena.
    bool IsInArena(const AnimationValueInterfaceBase* value) const;

    // Lists, in order, a copy of each of other's values: copier for an owned value, the value
    // itself for one that is not owned. A value copier gives none for is left out, with a console
    // line. The result gives, for each of other's values, the value listed in its place (null
    // when left out), so owners can find their copies.
    Vector<AnimationValueInterfaceBase*> CopyValuesFrom(const Animation& other, ValueCopier copier);

    // A copy of value on the engine heap made through its concrete type's description (its
    // GetMetaClassDescription and GetThis); null when that description cannot copy it or the
    // heap gives no block. A family whose values report another type's description (the eyes'
    // values) must copy its values itself.
    static AnimationValueInterfaceBase* CopyValue(AnimationValueInterfaceBase& value);
    // A value V built on the engine heap; null when the heap gives no block.
    template <class V, class... Args> static V* NewValue(Args&&... args) {
        void* memory = EngineHeap::Alloc(sizeof(V));
        if (memory == nullptr)
            return nullptr;
        return ::new (memory) V(std::forward<Args>(args)...);
    }
    // Deletes a value made on the heap (NewValue, new, a description's New); null does nothing.
    static void DeleteValue(AnimationValueInterfaceBase* value);

    static void RegisterMetaClass(MetaClassDescription* description);

    // The Animation part of object, an object of description's type (Animation or a type with
    // it among its registered bases); null when there is none.
    static Animation* FromObject(void* object, MetaClassDescription* description);

    // eMetaOpGetLength: mLength. Shared by the animations derived from this one.
    static MetaOpResult MetaOperation_GetLength(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // eMetaOpSetObjectName (user data: the String): mName becomes its Symbol.
    static MetaOpResult MetaOperation_SetObjectName(void* object, MetaClassDescription* description,
                                                    MetaMemberDescription* member, void* userData);
    // eMetaOpAddToCache (user data: the HandleObjectInfo): the cache record, replacing any other.
    static MetaOpResult MetaOperation_AddToCache(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);
    // eMetaOpObjectState: the default walk over the members, then over each value's object with
    // its own description, all with the caller's record. Answers 1 whatever the walks answer.
    static MetaOpResult MetaOperation_ObjectState(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription* member, void* userData);
    // eMetaOpPlay (user data: an AnimationPlayRequest). With the controller's
    // kPlayWithoutAnimationManager the cache record is locked on the controller and only this
    // animation plays; otherwise the request's collector gives the animations. Every value of
    // each (pointer order) goes to the instance for the range from the smallest block start to
    // the largest block end (the whole float range when the blocks give none), except constant
    // values under kSkipConstantValues and mover values under kSkipMoverValues. 0 without a
    // request, controller or value taker.
    static MetaOpResult MetaOperation_Play(void* object, MetaClassDescription* description,
                                           MetaMemberDescription* member, void* userData);
    // eMetaOpSerialize (user data: the MetaStream).
    // Writing: mVersion becomes 4; the members by the default walk, then a size block holding
    // the number of values (u32) and nothing of the values, so a written animation reads back
    // without values.
    // Reading: the members, then the size block: the value count and, when the block holds more,
    // the values of the file's version (Load), appended to those listed. Then, reading or
    // writing, an empty mName becomes the Symbol of the stream's file name (extension included).
    // Answers 0 when the stream failed meanwhile (a file cut short or damaged); a file whose
    // values cannot be loaded answers 1 with a console line and no values loaded.
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    Flags mFlags;
    std::int32_t mVersion = 0;
    Symbol mName;
    float mLength = 0.0f;
    float mAdditiveMask = 0.0f;
    // Plain pointers (no count); see the ownership rule above.
    DCArray<Ptr<AnimationValueInterfaceBase>> mValues;

private:
    class Loader;

    // Destroys an owned value by the arena rule; nothing for a value that is not owned.
    void ReleaseValue(AnimationValueInterfaceBase* value);
    // ClearValues without touching the length.
    void DropValues();

    void* mpValueArena = nullptr;
    std::uint32_t mValueArenaSize = 0;
    std::uint8_t* mpDataBuffer = nullptr;
    std::uint32_t mDataBufferSize = 0;
    HandleObjectInfo* mpCacheRecord = nullptr; // not counted
};
META_TYPE_NAME(Animation, "class Animation");
