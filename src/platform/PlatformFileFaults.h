#pragma once

#include "platform/PlatformFile.h"

#include <cstdint>

namespace PlatformFile {

// Test support: as InjectFailures, but the first skip calls of that kind go through, so a test
// can fail each call of a longer job in turn. ClearInjectedFailures clears it too.
void InjectFailuresAfter(Operation operation, int skip, int count, uint32_t code);

} // namespace PlatformFile
