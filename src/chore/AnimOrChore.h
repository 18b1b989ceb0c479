#pragma once

#include "animation/Animation.h"
#include "chore/Chore.h"
#include "containers/Ptr.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "meta/MetaOperation.h"
#include "resources/Handle.h"
#include "resources/HandleObjectInfo.h"

// A reference to an animation or a chore: two handles, of which at most one is normally set,
// and whether the reference holds its resource locked in the cache.
//
// A locked reference holds one lock on the record of each set handle. Lock and Unlock keep their
// own note of the records they locked, so changing a handle while locked (also by reading or
// assigning) never unlocks a record it did not lock. A copy of a locked reference takes locks of
// its own.
//
// Main thread only.
class AnimOrChore {
public:
    AnimOrChore() = default;
    AnimOrChore(const AnimOrChore& other);
    AnimOrChore& operator=(const AnimOrChore& other);
    // Unlocks when locked, then releases both handles.
    ~AnimOrChore();

    // Takes a lock on each set handle's record; nothing when already locked.
    void Lock();
    // Gives back the locks Lock took; nothing when not locked.
    void Unlock();
    bool IsLocked() const { return mbLocked; }

    // Each sets one handle and empties the other; a locked reference moves its locks along.
    void SetAnimation(const Handle<Animation>& animation);
    void SetChore(const Handle<Chore>& chore);
    // By name: unlocks when locked and empties both handles; then a name whose extension is the
    // chore's ("chore") sets the chore, the animation's ("anm") the animation; any other name
    // leaves both empty.
    void SetByName(const String& name);
    void Clear();

    bool IsEmpty() const { return mhAnim.IsEmpty() && mhChore.IsEmpty(); }
    // The animation's name when it is set, else the chore's (empty when neither is).
    const String& GetName() const;
    // Both handles equal (HandleBase::EqualTo).
    bool operator==(const AnimOrChore& other) const;

    static void RegisterMetaClass(MetaClassDescription* description);

    // 6 (Meta::ConvertFrom): from another AnimOrChore, a Handle<Animation> or Handle<Chore>, any
    // other handle or a String by name; anything else goes to the default conversion.
    static MetaOpResult MetaOperation_ConvertFrom(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription* member, void* userData);
    // 23 (String out): GetName.
    static MetaOpResult MetaOperation_ToString(void* object, MetaClassDescription* description,
                                               MetaMemberDescription* member, void* userData);
    // 10 (the source String): SetByName.
    static MetaOpResult MetaOperation_FromString(void* object, MetaClassDescription* description,
                                                 MetaMemberDescription* member, void* userData);
    // 9 (Meta::Equivalence): operator== with the other AnimOrChore.
    static MetaOpResult MetaOperation_Equivalence(void* object, MetaClassDescription* description,
                                                  MetaMemberDescription* member, void* userData);
    // 13: loads each set handle's resource and its dependencies; 0 when one cannot be loaded.
    static MetaOpResult MetaOperation_LoadDependencies(void* object, MetaClassDescription* description,
                                                       MetaMemberDescription* member, void* userData);

    Handle<Animation> mhAnim;
    Handle<Chore> mhChore;

private:
    // Runs change with the locks moved from the old handles to the new ones.
    template <class Change> void Relock(Change change);

    bool mbLocked = false;
    // The records Lock locked, kept alive until Unlock.
    Ptr<HandleObjectInfo> mpLockedAnim;
    Ptr<HandleObjectInfo> mpLockedChore;
};
META_TYPE_NAME(AnimOrChore, "class AnimOrChore");
