#include "containers/WeakPointerID.h"

#include "containers/WeakPointerSlot.h"

WeakPointerID::~WeakPointerID() {
    WeakPointerSlot::ObjectDestroyed(mpWeakPointerSlot);
    mpWeakPointerSlot = nullptr;
}
