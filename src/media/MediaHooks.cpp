#include "media/MediaHooks.h"

#include "animation/CompressedKeys.h"
#include "animation/KeyframedValue.h"
#include "animation/SingleValue.h"
#include "containers/DCArray.h"
#include "media/AudioData.h"
#include "media/MovieCaptureInfo.h"
#include "media/MoviePlayer.h"
#include "media/Sound.h"
#include "media/SoundData.h"
#include "media/SoundReverbPreset.h"
#include "media/StringFilter.h"
#include "media/VoiceData.h"
#include "meta/RegisterTypes.h"
#include "resources/Handle.h"
#include "resources/ResourcesHooks.h"
#include "scene/SceneHooks.h"

void RegisterMediaTypes() {
    RegisterTypes<DCArray<Handle<AudioData>>, DCArray<Handle<SoundData>>, MovieCaptureInfo, MoviePlayer, Sound,
                  SoundReverbPreset, StringFilter, VoiceData>();
    RegisterTypes<KeyframedValue<Handle<SoundData>>, CompressedKeys<Handle<SoundData>>,
                  SingleValue<Handle<SoundData>>>();
}

void InstallMediaHooks() {
    SceneHooks scene = GetSceneHooks();
    scene.mpAttachMoviePlayer = &MoviePlayer::AttachToAgent;
    SetSceneHooks(scene);
    ResourcesHooks resources = GetResourcesHooks();
    resources.mpReleaseForReclaim = &MoviePlayer::ReleaseIdle;
    SetResourcesHooks(resources);
}
