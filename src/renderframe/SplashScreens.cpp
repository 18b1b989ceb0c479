#include "renderframe/SplashScreens.h"

#include "render/RenderDevice.h"
#include "render/Z4Texture.h"
#include "renderframe/RenderFrameLog.h"
#include "renderframe/ScreenDrawing.h"
#include "resources/Handle.h"

namespace {

std::vector<String>& Names() {
    static std::vector<String> names;
    return names;
}

} // namespace

void SetSplashScreens(const std::vector<String>& textureNames) {
    Names() = textureNames;
}

int ShowSplashScreens(void (*pollExits)(bool force)) {
    int shown = 0;
    for (const String& name : Names()) {
        Handle<Z4Texture> texture(name);
        Z4Texture* image = texture.IsEmpty() ? nullptr : texture.GetObject();
        if (image == nullptr || !RenderDevice::IsCreated() || !RenderDevice::BeginScene())
            continue;
        RenderDevice::ClearBackBuffer();
        DrawFullscreenTexture(image, Color(1.0f, 1.0f, 1.0f, 1.0f), false);
        RenderDevice::EndScene();
        RenderDevice::Present();
        RenderFrameRecord record;
        record.mKind = eRecordSplashScreen;
        record.mpTexture = image;
        RenderFrameLog::Add(record);
        ++shown;
        if (pollExits != nullptr)
            pollExits(false);
    }
    return shown;
}
