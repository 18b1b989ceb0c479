#pragma once

// Makes the media's engine types known to the registry: DCArray<Handle<AudioData>>,
// DCArray<Handle<SoundData>>, MovieCaptureInfo, MoviePlayer, Sound, SoundReverbPreset, StringFilter, the keyed
// value KeyframedValue<Handle<SoundData>>, its compressed keys and its constant value. Calling it again changes
// nothing.
void RegisterMediaTypes();

// Sets scene's SceneHooks::mpAttachMoviePlayer (the movie-player module's attach step) and
// resources' ResourcesHooks::mpReleaseForReclaim (MoviePlayer::ReleaseIdle), and the footsteps'
// sound hooks (FootStepSoundHooks: their sound list, lengths, opening and playing), and mesh's
// MeshHooks::mpGetMoviePicture (the picture a movie plays into a mesh texture).
void InstallMediaHooks();
