#pragma once

#include "core/LinkedList.h"

// One contribution of a controller to a mixer, as the controller sees it: the controller keeps
// its entries on a list linked through this base (appended at the tail, removed by the mixer)
// and tells each one, in list order, when its active weight or its priority changes. The mixers
// of the animation layer derive their entries from it; the entry holds its controller's count.
class PlaybackMixerEntry : public ListNode<PlaybackMixerEntry, 0> {
public:
    PlaybackMixerEntry() = default;
    PlaybackMixerEntry(const PlaybackMixerEntry&) = default;
    PlaybackMixerEntry& operator=(const PlaybackMixerEntry&) = default;
    virtual ~PlaybackMixerEntry();

    // The controller's active weight went from oldWeight to newWeight (they differ).
    virtual void ActiveWeightChanged(float oldWeight, float newWeight) = 0;
    // The controller's priority went from oldPriority to newPriority, already stored.
    virtual void PriorityChanged(int oldPriority, int newPriority) = 0;
};
