#pragma once

#include "platform/RenderDrawInputs.h"

#include <string>

// Where the GL backend reads each value the device is handed (RenderDrawInput), or why it
// leaves it unread.
namespace GlDrawReads {

// The uniforms and the backend's step that read the input ("uniform `uWorld` (SetMeshUniforms)");
// empty when nothing reads it.
std::string GetReader(RenderDrawInput input);
// Why the input is left unread; null when it is read.
const char* GetReasonNotRead(RenderDrawInput input);

} // namespace GlDrawReads
