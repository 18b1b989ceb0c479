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

RenderTextureId RenderBackend::CreateCubeTexture(std::int32_t side, const std::uint32_t* faces) {
    if (faces == nullptr || side <= 0 || side > 16384 / 6)
        return 0;
    const RenderTextureId id = CreateTexture(side, side * 6, 1, eRenderFormatA8R8G8B8, eRenderPoolManaged);
    void* bits = nullptr;
    std::int32_t pitch = 0;
    if (id == 0)
        return 0;
    if (!LockTexture(id, 0, &bits, &pitch) || bits == nullptr || pitch < side * 4) {
        ReleaseTexture(id);
        return 0;
    }
    for (std::int32_t y = 0; y < side * 6; ++y) {
        auto* row = static_cast<std::uint8_t*>(bits) + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch);
        for (std::int32_t x = 0; x < side; ++x) {
            const std::uint32_t pixel = faces[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + x];
            for (int b = 0; b < 4; ++b)
                row[4 * x + b] = static_cast<std::uint8_t>(pixel >> (8 * b));
        }
    }
    UnlockTexture(id, 0);
    return id;
}
