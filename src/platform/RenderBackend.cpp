#include "platform/RenderBackend.h"

#include "platform/HeadlessRenderBackend.h"

namespace {

RenderBackend* gpInstalled = nullptr;

} // namespace

RenderBackend& RenderBackend::Get() {
    if (gpInstalled != nullptr)
        return *gpInstalled;
    // Never destroyed: the device may still release through it while statics go away.
    static HeadlessRenderBackend* headless = new HeadlessRenderBackend();
    return *headless;
}

void RenderBackend::Set(RenderBackend* backend) {
    gpInstalled = backend;
}
