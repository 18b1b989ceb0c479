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

#include <cstdint>
#include <new>
#include <utility>

// An animation: a named list of animated values and a length in seconds. It is the resource of
// "anm" files and the base of the procedural animations (look-at, eyes) and of the animation
// that inverse-kinematics objects carry.
//
// So far this holds what those classes need of it: the fields, the ownership of the values, the
// copy, the length (operation 11) and the stored form without values (operation 20). Loading the
// values of a file, the chore play operation and the lookups come with the animation layer.
//
// Ownership: the animation owns every listed value that does not carry kValueNotOwned, and
// deletes it with itself or ClearValues. Owned values live on the engine heap (NewValue, or a
// description's New).
//
// Main thread only.
class Animation {
public:
    // The version a written file carries.
    static constexpr std::int32_t kCurrentVersion = 4;

    struct WithoutValues {};
    static constexpr WithoutValues kWithoutValues{};

    // Copies one owned value for a copy of its animation; null leaves the value out.
    using ValueCopier = AnimationValueInterfaceBase* (*)(AnimationValueInterfaceBase& value);

    Animation() = default;
    // Copies the fields and gives the copy its own copy of every owned value (CopyValue); values
    // that are not owned are listed by both. No two animations own one value.
    Animation(const Animation& other);
    // Copies the fields only; the values are left to an owner that knows their types.
    Animation(const Animation& other, WithoutValues);
    Animation& operator=(const Animation&) = delete;
    virtual ~Animation();

    virtual MetaClassDescription* GetMetaClassDescription();
    virtual void* GetThis() { return this; }

    // Lists value at the end (owned unless it carries kValueNotOwned); false, with the value
    // untouched and not listed, when the heap gives no room.
    bool AddValue(AnimationValueInterfaceBase* value);
    // The index of value in mValues, or -1.
    int FindValueIndex(const AnimationValueInterfaceBase* value) const;
    // Deletes every owned value and empties the list; the length becomes 0.
    void ClearValues();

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
    // Destroys a value made on the engine heap and frees its block; null does nothing.
    static void DeleteValue(AnimationValueInterfaceBase* value);

    static void RegisterMetaClass(MetaClassDescription* description);

    // The Animation part of object, an object of description's type (Animation or a type with
    // it among its registered bases); null when there is none.
    static Animation* FromObject(void* object, MetaClassDescription* description);

    // 11 (user data: float out): mLength. Shared by the animations derived from this one.
    static MetaOpResult MetaOperation_GetLength(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);
    // 20 (user data: the MetaStream). Writing: mVersion becomes 4; the members by the default
    // walk, then a size block holding the number of values (u32) and nothing of the values.
    // Reading: the members, then the size block; values a file holds are not loaded yet (one
    // console line) and the stream moves to the block's end. Then, reading or writing, an empty
    // mName becomes the Symbol of the stream's file name (extension included). Answers 1, or 0
    // when the members or the count failed or the stream failed meanwhile (a file cut short).
    static MetaOpResult MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                MetaMemberDescription* member, void* userData);

    Flags mFlags;
    std::int32_t mVersion = 0;
    Symbol mName;
    float mLength = 0.0f;
    float mAdditiveMask = 0.0f;
    // Plain pointers (no count); see the ownership rule above.
    DCArray<Ptr<AnimationValueInterfaceBase>> mValues;
};
META_TYPE_NAME(Animation, "class Animation");
