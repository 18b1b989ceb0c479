#pragma once

// Makes the media's engine types known to the registry: DCArray<Handle<AudioData>>,
// DCArray<Handle<SoundData>>, MovieCaptureInfo, SoundReverbPreset, StringFilter and the keyed
// value KeyframedValue<Handle<SoundData>> with its constant SingleValue<Handle<SoundData>>. Calling it again changes
// nothing.
void RegisterMediaTypes();
