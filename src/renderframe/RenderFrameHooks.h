#pragma once

// Makes the draw pipeline's engine types known to the registry. Calling it again changes
// nothing.
void RegisterRenderFrameTypes();

// Sets the hooks this library answers: the render device's mpDeviceCreated (the target slots'
// sizes and the after effects), mpDeviceReleasing (the after effects and the pooled targets
// go) and mpEffectAcceptsQualityTier (Z4EffectManager::AcceptsQualityTier); and the scene's
// mpAttachAfterEffect (AfterEffect::AttachToAgent).
void InstallRenderFrameHooks();

// The frame-start call of the effect manager: empties the frame log.
void NotifyEffectManagerFrame();
