#pragma once

namespace Meta {

// Makes the engine's types known to the registry at start-up, in a fixed order, so that meta
// streams find them by type hash and handles by file extension before anything else asks for
// them. Safe to call again (an application restart): descriptions already made are left as
// they are.
void RegisterEngineTypes();

} // namespace Meta
