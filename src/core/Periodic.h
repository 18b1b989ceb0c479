#pragma once

#include "core/LinkedList.h"

// An object the engine frame calls once per frame while game time advances (subtitles, dialog
// managers, timed text, movers, light groups, the idle manager). Construction links it at the
// head of one global list, destruction unlinks it; UpdateAll calls every linked object from the
// head to the tail.
//
// An object may delete itself or any other periodic object from its call: the walk steps past
// it. Objects made during a walk are linked at the head, behind the walk, and are first called
// in the next one. Objects may be globals made before the engine starts (the list needs no
// construction). Main thread only.
class Periodic : public ListNode<Periodic> {
public:
    Periodic();
    virtual ~Periodic();
    Periodic(const Periodic&) = delete;
    Periodic& operator=(const Periodic&) = delete;

    // Once per advancing engine frame.
    virtual void PeriodicCall() = 0;

    // Calls every object of the list, head to tail. A call made from inside a walk does nothing.
    static void UpdateAll();
    static int GetCount();
    static Periodic* GetHead();
    static Periodic* GetNext(const Periodic* periodic);
};
