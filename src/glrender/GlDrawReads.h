#pragma once

#include "glrender/GlPrograms.h"
#include "platform/RenderDrawInputs.h"

#include <string>
#include <vector>

// Where the GL backend reads each value the device is handed (RenderDrawInput), or why it
// leaves it unread.
namespace GlDrawReads {

// The uniforms and the backend's step that read the input ("uniform `uWorld` (SetMeshUniforms)");
// empty when nothing reads it.
std::string GetReader(RenderDrawInput input);
// The program uniforms (their locations' members) that read the input; none for an input read
// by a step alone.
std::vector<int GlProgram::Locations::*> GetUniforms(RenderDrawInput input);
// Why the input is left unread; null when it is read.
const char* GetReasonNotRead(RenderDrawInput input);

} // namespace GlDrawReads
