#pragma once

#include "containers/Ptr.h"
#include "core/String.h"
#include "propertyset/PropertySet.h"

class DialogInstance;

// Playback priorities of the running elements: dialogs and solo items at the base, each branch
// on the stack kBranchPriorityStep above the one below it (the first one step above the
// dialog), items kItemPriorityOffset above their branch, exchange chores far above them all.
inline constexpr int kDialogBasePriority = -998;
inline constexpr int kBranchPriorityStep = 20;
inline constexpr int kItemPriorityOffset = 10;
inline constexpr int kExchangeChorePriority = 9900;

// The priority of the branch at position depth (from 1) of a dialog instance's branch stack.
inline int DialogBranchPriority(int depth, int dialogPriority) {
    return depth * kBranchPriorityStep + dialogPriority;
}

// What every running element (a dialog, a branch or an item; T is DialogDialog, DialogBranch or
// DialogItem) shares: its element, its DialogInstance by id, its run-time state in the run-time
// dialog set under its state key (the given name, else the element's mUID in decimal), its
// background chore and its playback priority.
//
// The state set's parent is the element's default set, so keys not written locally read the
// defaults. Main thread only.
template <class T> class DialogBaseInstance {
public:
    // A state key marked for removal in the run-time set (its previous instance ended this frame)
    // is taken back, so the element keeps its state.
    DialogBaseInstance(Ptr<T> element, const String& stateKey, int instanceID, int priority);
    // ReleaseRuntimeState. The background chore is its DialogInstance's business from here on.
    virtual ~DialogBaseInstance();
    DialogBaseInstance(const DialogBaseInstance&) = delete;
    DialogBaseInstance& operator=(const DialogBaseInstance&) = delete;

    virtual void Suspend() {}
    virtual void Resume() {}

    // Whether the run-time set holds the state key itself.
    bool HasRuntimeState();
    // The state set, added (empty, parented to the element's defaults) when absent; null without
    // a run-time set.
    PropertySet* GetRuntimeState();
    // Prunes the keys equal to the defaults and queues the key for the manager's emptiness
    // check; a state without keys leaves the run-time set at once.
    void ReleaseRuntimeState();

    // Plays the element's own background chore through the DialogInstance, at most once per
    // instance: pushed (and owned, so StopBGChore pops it) when the chore does not play yet or
    // the background-chore version 2 switch is on. False when already attempted or when the
    // element has no loadable chore of its own.
    bool StartBGChore();
    // Pops the owned chore, while the DialogInstance is still filed.
    void StopBGChore();

    // The DialogInstance filed under the instance id, or null.
    DialogInstance* GetDialogInstance() const;
    T* GetElement() const { return mpElement.Get(); }
    const String& GetStateKey() const { return mStateKey; }
    int GetInstanceID() const { return mInstanceID; }
    int GetPriority() const { return mPriority; }
    bool IsBGChoreOwned() const { return mbBGChoreOwned; }

protected:
    Ptr<T> mpElement;
    String mStateKey;
    int mInstanceID = -1;
    bool mbBGChoreAttempted = false;
    bool mbSuspended = false;
    int mPriority = 0;
    bool mbBGChoreOwned = false;
    // The name pushed, so the pop names the same chore even when the element changed since.
    String mBGChoreName;
};

class DialogDialog;
class DialogBranch;
class DialogItem;
extern template class DialogBaseInstance<DialogDialog>;
extern template class DialogBaseInstance<DialogBranch>;
extern template class DialogBaseInstance<DialogItem>;
