#pragma once

// Makes the media's engine types known to the registry: DCArray<Handle<AudioData>>,
// DCArray<Handle<SoundData>>, MovieCaptureInfo, SoundReverbPreset, StringFilter, the keyed
// value KeyframedValue<Handle<SoundData>> and its compressed keys. Calling it again changes
// nothing.
void RegisterMediaTypes();
