#include "renderframe/RenderFrameHooks.h"

#include "render/RenderDevice.h"
#include "render/RenderHooks.h"
#include "renderframe/RenderFrameLog.h"
#include "renderframe/ScreenDrawing.h"

namespace {

// The letterboxed picture at the display state's forced aspect ratio.
void ComputeForcedLetterbox(std::int32_t width, std::int32_t height, std::int32_t* x, std::int32_t* y,
                            std::int32_t* viewportWidth, std::int32_t* viewportHeight) {
    ComputeLetterboxViewport(width, height, RenderDevice::GetDisplayState().mForcedAspectRatio, x, y, viewportWidth,
                             viewportHeight);
}

} // namespace

void RegisterRenderFrameTypes() {}

void InstallRenderFrameHooks() {
    RenderHooks render = GetRenderHooks();
    render.mpComputeLetterboxViewport = &ComputeForcedLetterbox;
    SetRenderHooks(render);
}

void NotifyEffectManagerFrame() {
    RenderFrameLog::Clear();
}
