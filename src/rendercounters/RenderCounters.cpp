#include "rendercounters/RenderCounters.h"

#include "rendercounters/RenderCountersHooks.h"

#include <algorithm>

namespace {

std::int32_t gRenderFrameNumber = 0;
std::int32_t gRenderDelay = 0;
bool gbRenderingEnabled = true;
std::int64_t gVideoMemoryInUse = 0;
bool gbLoadingUpdatesEnabled = false;

} // namespace

std::int32_t RenderCounters::GetRenderFrameNumber() {
    return gRenderFrameNumber;
}

void RenderCounters::BeginRenderFrame() {
    RaiseRenderFrameNumber();
    if (void (*renderStart)() = GetRenderCountersHooks().mpRenderStart)
        renderStart();
}

void RenderCounters::RaiseRenderFrameNumber() {
    // Unsigned arithmetic: the number wraps instead of overflowing.
    gRenderFrameNumber = static_cast<std::int32_t>(static_cast<std::uint32_t>(gRenderFrameNumber) + 1u);
}

std::int32_t RenderCounters::GetRenderDelay() {
    return gRenderDelay;
}

void RenderCounters::SetRenderDelay(std::int32_t frames) {
    gRenderDelay = std::max(frames, 0);
}

void RenderCounters::RaiseRenderDelayTo(std::int32_t frames) {
    gRenderDelay = std::max(gRenderDelay, frames);
}

bool RenderCounters::IsRenderingEnabled() {
    return gbRenderingEnabled;
}

void RenderCounters::SetRenderingEnabled(bool enabled) {
    gbRenderingEnabled = enabled;
}

std::int64_t RenderCounters::GetVideoMemoryInUse() {
    return gVideoMemoryInUse;
}

void RenderCounters::AddVideoMemoryInUse(std::int64_t delta) {
    gVideoMemoryInUse = std::max<std::int64_t>(gVideoMemoryInUse + delta, 0);
}

bool RenderCounters::AreLoadingUpdatesEnabled() {
    return gbLoadingUpdatesEnabled;
}

void RenderCounters::SetLoadingUpdatesEnabled(bool enabled) {
    gbLoadingUpdatesEnabled = enabled;
}
