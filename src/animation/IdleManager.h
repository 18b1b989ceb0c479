#pragma once

#include "animation/IdleGroup.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Ptr.h"
#include "core/Periodic.h"
#include "core/Symbol.h"

// The registry of idle groups by name (a dialog run's name). Dialog idle nodes ask for their
// run's group, creating it; the dialog manager finds a finished run's group to end its idles.
// Once per frame (it is a Periodic) every group without an active idle instance is deleted.
// It owns its groups: an entry that goes deletes its group.
//
// There is one manager, made by the start-up (Startup::InstallAll) before the engine runs and
// deleted when the process ends; others may be made (tests), each on the periodic list while it
// lives. Main thread only.
class IdleManager : public Periodic {
public:
    using GroupMap = Map<Symbol, Ptr<IdleGroup>>;

    // At the head of the periodic list, without groups.
    IdleManager() = default;
    // Clear, then leaves the periodic list.
    ~IdleManager() override;

    // The one manager: made by CreateInstance (again only after DestroyInstance); null before.
    static IdleManager* Get();
    static IdleManager* CreateInstance();
    static void DestroyInstance();

    // The group of the name, or null.
    IdleGroup* FindGroup(const Symbol& name) const;
    // A new empty group under the name; null when the name is taken (the group there is not
    // answered) or the heap gives no block.
    IdleGroup* AddGroup(const Symbol& name);
    // FindGroup; when that finds none and create is set, AddGroup.
    IdleGroup* GetGroup(const Symbol& name, bool create);
    IdleGroup* FindIdleGroup(const Symbol& name) const { return FindGroup(name); }
    IdleGroup* GetIdleGroup(const Symbol& name, bool create) { return GetGroup(name, create); }
    // Deletes the group and its entry; false when the name has none.
    bool RemoveGroup(const Symbol& name);
    // Deletes every group.
    void Clear();

    // Deletes every group whose active count is 0: the names are collected first, then each
    // group goes (entry nulled, group deleted, entry erased), so the map is never changed while
    // it is walked.
    void PeriodicCall() override;

    int GetGroupCount() const { return static_cast<int>(mGroups.size()); }
    const GroupMap& GetGroups() const { return mGroups; }

private:
    void RemoveGroups(const DCArray<Symbol>& names);

    GroupMap mGroups;
};
