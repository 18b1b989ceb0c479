#include "chore/Style.h"

bool Style::IdleUsePersistentBehavior = false;
bool Style::IdleManualControl = false;

void Style::SetIdleUsePersistentBehavior(bool on) {
    IdleUsePersistentBehavior = on;
}

void Style::SetIdleManualControl(bool on) {
    IdleManualControl = on;
    // Manual control needs the persistent course; giving it up keeps that course.
    if (on)
        IdleUsePersistentBehavior = true;
}
