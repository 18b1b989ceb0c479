#include "core/Periodic.h"

namespace {

constinit LinkedList<Periodic> gPeriodics;
// The object the running walk calls next; a deletion of it moves the walk on.
constinit Periodic* gpWalkNext = nullptr;
constinit bool gbWalking = false;

} // namespace

Periodic::Periodic() {
    gPeriodics.AddHead(this);
}

Periodic::~Periodic() {
    if (gbWalking && gpWalkNext == this)
        gpWalkNext = gPeriodics.Next(this);
    gPeriodics.Remove(this);
}

void Periodic::UpdateAll() {
    if (gbWalking)
        return;
    gbWalking = true;
    for (Periodic* periodic = gPeriodics.GetHead(); periodic != nullptr; periodic = gpWalkNext) {
        gpWalkNext = gPeriodics.Next(periodic);
        periodic->PeriodicCall();
    }
    gpWalkNext = nullptr;
    gbWalking = false;
}

int Periodic::GetCount() {
    return gPeriodics.GetCount();
}

Periodic* Periodic::GetHead() {
    return gPeriodics.GetHead();
}

Periodic* Periodic::GetNext(const Periodic* periodic) {
    return gPeriodics.Next(periodic);
}
