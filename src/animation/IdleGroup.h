#pragma once

#include "containers/Map.h"
#include "containers/Ptr.h"
#include "core/Symbol.h"
#include "meta/MetaName.h"

#include <cstddef>

// What an idle group asks of the idle instances it holds. The idle instance itself (chore's
// IdleInstance, which plays an agent's idle chores) derives from it; this library needs no
// header of chore. Main thread only.
class IdleGroupMember {
public:
    IdleGroupMember() = default;
    IdleGroupMember(const IdleGroupMember&) = delete;
    IdleGroupMember& operator=(const IdleGroupMember&) = delete;
    // The group deletes its members through it: an idle instance stops and kills its
    // controllers as it goes.
    virtual ~IdleGroupMember() = default;

    // Active while it has a current controller or something pending.
    virtual bool IsActive() const = 0;
    // Ends the idle with a transition of the kind over time (-1.0: the slot's default).
    virtual void TransitionOut(int /*kind*/, float /*time*/) {}
};
META_TYPE_NAME(IdleGroupMember, "class IdleGroupMember");

// The idle instances of one group (one dialog run), by idle slot. The group owns its members:
// removing an entry deletes its member. Made and deleted by the idle manager, on the engine
// heap. Main thread only.
class IdleGroup {
public:
    using InstanceMap = Map<int, Ptr<IdleGroupMember>>;

    // Transition kind of TransitionOutAll at the end of a dialog run: the slot's default.
    static constexpr int kTransitionDefault = 1;

    IdleGroup() = default;
    IdleGroup(const IdleGroup&) = delete;
    IdleGroup& operator=(const IdleGroup&) = delete;
    // RemoveAllIdleInstances.
    ~IdleGroup();

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    // The member of the slot, or null.
    IdleGroupMember* FindIdleInstance(int slot) const;
    // Files member under the slot, which then owns it. False, with member not taken, for null or
    // when the slot already holds a member. (Making the instance of a slot is chore's: it
    // builds an IdleInstance and adds it here.)
    bool AddIdleInstance(int slot, IdleGroupMember* member);
    // Deletes the slot's member (its entry is nulled first, then erased); false when the slot
    // has no entry.
    bool RemoveIdleInstance(int slot);
    // RemoveIdleInstance for every slot, in ascending order, from a copy of the slots.
    void RemoveAllIdleInstances();
    // How many members are active; changes nothing.
    int GetActiveCount() const;
    // TransitionOut on every member, in ascending slot order.
    void TransitionOutAll(int kind, float time);

    int GetIdleInstanceCount() const { return static_cast<int>(mIdleInstances.size()); }

    Symbol mName; // empty when made by the idle manager
    InstanceMap mIdleInstances;
};
META_TYPE_NAME(IdleGroup, "class IdleGroup");
