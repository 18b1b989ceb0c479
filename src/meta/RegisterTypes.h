#pragma once

#include "meta/MetaClassDescription_Typed.h"

// Initialises the description of each type in turn (its getter registers it if needed). Used
// by the Register<Lib>Types() functions only.
template <class... T> void RegisterTypes() {
    (GetMetaClassDescription<T>(), ...);
}
