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
#include "mesh/MeshHooks.h"
#include "meta/RegisterTypes.h"
#include "motion/Footsteps.h"
#include "playback/PlaybackController.h"
#include "resources/Handle.h"
#include "resources/ResourcesHooks.h"
#include "scene/SceneHooks.h"

namespace {

// The footsteps' sound side: their list is an array of sound handles, played one sound per step.
Handle<SoundData> FootStepSound(const HandleBase& sound) {
    return Handle<SoundData>(sound.GetObjectInfo());
}

MetaClassDescription* FootStepSoundListType() {
    return GetMetaClassDescription<DCArray<Handle<SoundData>>>();
}

void ReadFootStepSoundList(const void* value, std::vector<HandleBase>& out) {
    const auto& sounds = *static_cast<const DCArray<Handle<SoundData>>*>(value);
    for (int i = 0; i < sounds.GetSize(); ++i)
        out.push_back(sounds[i]);
}

float GetFootStepSoundLength(const HandleBase& sound) {
    return SoundData::GetLengthOf(FootStepSound(sound));
}

void OpenFootStepSound(const HandleBase& sound) {
    if (SoundData* data = FootStepSound(sound).GetObject()) {
        data->OpenImpl();
        data->mFlags = (data->mFlags | SoundData::kFlagLoadWhole) & ~SoundData::kFlagAlwaysStream;
    }
}

void CloseFootStepSound(const HandleBase& sound) {
    if (SoundData* data = FootStepSound(sound).GetObject())
        data->CloseImpl();
}

bool AttachFootStepSound(PlaybackController* controller, const HandleBase& sound) {
    return Sound::Attach(controller, FootStepSound(sound)) != nullptr;
}

} // namespace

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
    FootStepSoundHooks footsteps = GetFootStepSoundHooks();
    footsteps.mpSoundListType = &FootStepSoundListType;
    footsteps.mpReadSoundList = &ReadFootStepSoundList;
    footsteps.mpGetLength = &GetFootStepSoundLength;
    footsteps.mpOpen = &OpenFootStepSound;
    footsteps.mpClose = &CloseFootStepSound;
    footsteps.mpAttachSound = &AttachFootStepSound;
    SetFootStepSoundHooks(footsteps);
    MeshHooks mesh = GetMeshHooks();
    mesh.mpGetMoviePicture = [](MoviePlayer* player) { return player->GetPictureTexture(); };
    SetMeshHooks(mesh);
}
