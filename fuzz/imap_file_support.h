#pragma once

// What the imap_file fuzz target and its seed writer share: the types an input-mapper file
// needs, and a mapper with every kind of mapping.
#include "containers/ContainersHooks.h"
#include "input/InputHooks.h"
#include "input/InputMapper.h"
#include "meta/MetaHooks.h"

namespace ImapFileFuzz {

inline void RegisterTypes() {
    RegisterMetaTypes();
    RegisterContainersTypes();
    RegisterInputTypes();
}

// Keys, the mouse with the agent marker, an argument list cut off, a controller override.
inline void FillMapper(InputMapper& mapper) {
    mapper.SetName("full.imap");
    mapper.AddEvent(65, InputMapper::kEventDown, "OnKeyA", -1);
    mapper.AddEvent(InputMapper::kMouseLeftButton, InputMapper::kEventUp, "Use<AGENT>", -1);
    mapper.AddEvent(InputMapper::kLeftStickMove, InputMapper::kEventDown, "Stick", 2);
    mapper.AddEvent(27, InputMapper::kEventUp, "", -1);
    mapper.SetCallback(3, "Escape(1, 2)");
}

} // namespace ImapFileFuzz
