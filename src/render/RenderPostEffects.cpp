#include "render/RenderPostEffects.h"

RenderPostEffects& RenderPostEffects::Get() {
    static RenderPostEffects sEffects;
    return sEffects;
}
