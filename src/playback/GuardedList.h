#pragma once

#include "core/LinkedList.h"

// An intrusive list (LinkedList<T, N>, whose elements derive from ListNode<T, N>) that may be
// changed while it is being walked, by the code a walk calls:
// - a walk visits only the elements present when it started, head to tail; elements appended
//   during it wait for the next walk;
// - an element removed during a walk is not visited afterwards by it or by any walk it is
//   nested in;
// - an owner that deletes what it removes hands the element to DeferDelete, which keeps it
//   until the outermost walk returns, so the element that is running is never freed under it;
// - a list destroyed during a walk ends every walk over it at once (ForEach answers false and
//   touches nothing of the list); elements handed over by the owner's destructor are deleted
//   when the outermost walk returns.
// Callbacks is the owning form; a playback controller's mixer entries use the list directly.
// Main thread only: nothing locks.
template <class T, int N = 0> class GuardedList {
public:
    GuardedList() = default;
    GuardedList(const GuardedList&) = delete;
    GuardedList& operator=(const GuardedList&) = delete;
    // Ends the walks in progress (their elements are the owner's business).
    ~GuardedList() {
        for (Walk* walk = mpWalks; walk != nullptr; walk = walk->mpOuter)
            walk->mbListGone = true;
    }

    int GetCount() const { return mList.GetCount(); }
    bool IsEmpty() const { return mList.IsEmpty(); }
    T* GetHead() const { return mList.GetHead(); }
    T* GetTail() const { return mList.GetTail(); }
    static T* Next(const T* element) { return LinkedList<T, N>::Next(element); }
    bool IsWalking() const { return mpWalks != nullptr; }

    void AddTail(T* element) { mList.AddTail(element); }

    // Unlinks the element, moving every walk in progress past it; false when it is not linked.
    // The element must be on this list or on none.
    bool Remove(T* element) {
        for (Walk* walk = mpWalks; walk != nullptr; walk = walk->mpOuter) {
            if (walk->mpNext == element)
                walk->mpNext = element == walk->mpLast ? nullptr : Next(element);
            else if (walk->mpLast == element)
                walk->mpLast = LinkedList<T, N>::Prev(element);
        }
        return mList.Remove(element);
    }

    // An unlinked element whose owner deletes it: kept until the outermost walk returns when a
    // walk is in progress (true), else left to the caller to delete now (false).
    bool DeferDelete(T* element) {
        Walk* outermost = mpWalks;
        if (outermost == nullptr)
            return false;
        while (outermost->mpOuter != nullptr)
            outermost = outermost->mpOuter;
        outermost->mDeferred.AddTail(element);
        return true;
    }

    // Calls visit(element) for each element present now, by the rules above. False when the
    // list was destroyed during the walk.
    template <class Visit> bool ForEach(Visit&& visit) {
        if (mList.IsEmpty())
            return true;
        Walk walk;
        walk.mpNext = mList.GetHead();
        walk.mpLast = mList.GetTail();
        walk.mpOuter = mpWalks;
        mpWalks = &walk;
        while (T* element = walk.mpNext) {
            walk.mpNext = element == walk.mpLast ? nullptr : Next(element);
            visit(element);
            if (walk.mbListGone) {
                walk.mDeferred.DeleteAll();
                return false;
            }
        }
        mpWalks = walk.mpOuter;
        walk.mDeferred.DeleteAll();
        return true;
    }

private:
    // One walk in progress, on the stack of ForEach; walks over one list nest inwards from
    // mpWalks.
    struct Walk {
        Walk() = default;
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

        T* mpNext = nullptr;
        T* mpLast = nullptr; // the tail when the walk started, moved back past removed elements
        Walk* mpOuter = nullptr;
        bool mbListGone = false;
        LinkedList<T, N> mDeferred; // only the outermost walk holds any
    };

    LinkedList<T, N> mList;
    Walk* mpWalks = nullptr;
};
