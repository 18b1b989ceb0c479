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
SoundData* FootStepSound(const HandleBase& sound) {
    Handle<SoundData> typed(sound.GetObjectInfo());
    return typed.GetObject();
}

const FootStepSoundHooks kFootStepSoundHooks = {
    []() { return GetMetaClassDescription<DCArray<Handle<SoundData>>>(); },
    [](const void* value, std::vector<HandleBase>& out) {
        const auto& sounds = *static_cast<const DCArray<Handle<SoundData>>*>(value);
        for (int i = 0; i < sounds.GetSize(); ++i)
            out.push_back(sounds[i]);
    },
    [](const HandleBase& sound) {
        SoundData* data = FootStepSound(sound);
        return data != nullptr ? data->GetLength() : 0.0f;
    },
    [](const HandleBase& sound) {
        if (SoundData* data = FootStepSound(sound)) {
            data->OpenImpl();
            data->mFlags = (data->mFlags | SoundData::kFlagLoadWhole) & ~SoundData::kFlagAlwaysStream;
        }
    },
    [](const HandleBase& sound) {
        if (SoundData* data = FootStepSound(sound))
            data->CloseImpl();
    },
    [](PlaybackController* controller, const HandleBase& sound) {
        return Sound::Attach(controller, Handle<SoundData>(sound.GetObjectInfo())) != nullptr;
    },
};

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
    SetFootStepSoundHooks(kFootStepSoundHooks);
    MeshHooks mesh = GetMeshHooks();
    mesh.mpGetMoviePicture = [](MoviePlayer* player) { return player->GetPictureTexture(); };
    SetMeshHooks(mesh);
}
