#pragma once

// Makes the renderer's engine types known to the registry: DCArray<Handle<Z4Texture>>,
// Z4RenderStateBlock, Z4SamplerStateBlock, Z4EffectBinaryDataHlsl_D3D, and Z4Texture, whose
// handles find it by file extension. Calling it again changes nothing.
void RegisterRenderTypes();
