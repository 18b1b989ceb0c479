#pragma once

// What the machine tells about its processors.
namespace ProcessorInfo {

// The number of processors the process may run on; 0 when the system cannot tell.
int GetProcessorCount();

} // namespace ProcessorInfo
