#pragma once

#include <cstdint>

// The base of the renderer's resources (textures so far): the bytes of video memory the
// resource's device objects take, counted in the process-wide figure of RenderCounters. Each
// resource adds its new size and removes its old one, and gives its bytes back when it dies.
//
// Copies hold no device objects, so a copy starts at 0 bytes. Main thread only.
class Z4RenderResource {
public:
    Z4RenderResource() = default;
    Z4RenderResource(const Z4RenderResource&) {}
    Z4RenderResource& operator=(const Z4RenderResource&) { return *this; }
    virtual ~Z4RenderResource();

    // Replaces the resource's byte count, moving the process-wide figure by the difference.
    // Negative counts count as 0.
    void SetByteSize(std::int64_t bytes);
    std::int64_t GetByteSize() const { return mByteSize; }

private:
    std::int64_t mByteSize = 0;
};
