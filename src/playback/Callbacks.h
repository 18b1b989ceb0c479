#pragma once

#include "core/FunctionBase.h"
#include "playback/GuardedList.h"

class MetaClassDescription;

// A list of callback objects called with one value, which owns its entries: the list every
// callback list of a playback controller is (completion, kill, state, fade end), and the one to
// use for any list of FunctionBase callbacks that its own callbacks may change.
//
// A call walks the entries present when it started, head to tail. An entry removed during a
// call is not called, and is deleted only after the outermost call returns; an entry marked
// FunctionBase::kFlagKeep is only unlinked, never deleted (its maker owns it). Entries appended
// during a call wait for the next call. A list destroyed by one of its own callbacks ends the
// call at once. Main thread only.
class Callbacks {
public:
    Callbacks() = default;
    // Deletes every entry not marked kFlagKeep (after the outermost call, when one is running).
    ~Callbacks();
    Callbacks(const Callbacks&) = delete;
    Callbacks& operator=(const Callbacks&) = delete;

    // Appends at the tail; false, and nothing taken, for null (a callback its pool could not
    // make).
    bool Add(FunctionBase* callback);
    // Removes the first entry from the head that Equals the pattern (which may be that entry);
    // false when there is none.
    bool Remove(const FunctionBase& pattern);
    // Removes this very entry; false when it is not on the list.
    bool RemoveEntry(FunctionBase* callback);
    // Removes every entry.
    void Clear();

    // The first entry from the head that Equals the pattern, or null.
    FunctionBase* Find(const FunctionBase& pattern) const;

    // Call1(value, type) on every entry, by the rules above.
    void Call(const void* value, MetaClassDescription* type);

    int GetCount() const { return mEntries.GetCount(); }
    bool IsEmpty() const { return mEntries.IsEmpty(); }
    FunctionBase* GetHead() const { return mEntries.GetHead(); }
    static FunctionBase* Next(const FunctionBase* callback) { return GuardedList<FunctionBase, 0>::Next(callback); }

private:
    // Unlinks a callback known to be on the list and deletes it by the rules above.
    void Discard(FunctionBase* callback);

    GuardedList<FunctionBase, 0> mEntries;
};
