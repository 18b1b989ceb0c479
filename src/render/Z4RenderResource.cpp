#include "render/Z4RenderResource.h"

#include "rendercounters/RenderCounters.h"

Z4RenderResource::~Z4RenderResource() {
    SetByteSize(0);
}

void Z4RenderResource::SetByteSize(std::int64_t bytes) {
    if (bytes < 0)
        bytes = 0;
    RenderCounters::AddVideoMemoryInUse(bytes - mByteSize);
    mByteSize = bytes;
}
