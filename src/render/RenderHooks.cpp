#include "render/RenderHooks.h"

#include "containers/DCArray.h"
#include "meta/RegisterTypes.h"
#include "render/Z4EffectBinary.h"
#include "render/Z4EffectBinaryDataHlsl_D3D.h"
#include "render/Z4RenderStateBlock.h"
#include "render/Z4SamplerStateBlock.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"

namespace {

constinit RenderHooks gRenderHooks;

} // namespace

const RenderHooks& GetRenderHooks() {
    return gRenderHooks;
}

void SetRenderHooks(const RenderHooks& hooks) {
    gRenderHooks = hooks;
}

void RegisterRenderTypes() {
    RegisterTypes<DCArray<Handle<Z4Texture>>, Z4RenderStateBlock, Z4SamplerStateBlock, Z4EffectBinaryDataHlsl_D3D>();
    RegisterTypes<Z4Texture, Z4EffectBinary>();
}
