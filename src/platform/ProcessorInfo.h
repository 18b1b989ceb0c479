#pragma once

#include <string>
#include <string_view>

// What the machine tells about its processors.
namespace ProcessorInfo {

// The number of processors the process may run on; 0 when the system cannot tell.
int GetProcessorCount();

// The processor's marketing name ("model name" of /proc/cpuinfo); false, with *name unchanged,
// when the system gives none.
bool GetProcessorName(std::string* name);
// The same from the text of a cpuinfo file: the first "model name" line's value, trimmed.
bool ParseProcessorName(std::string_view cpuinfo, std::string* name);

} // namespace ProcessorInfo
